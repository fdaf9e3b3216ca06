#pragma once
// Putting a whole new pair in place of the message files, for the tools that restore a
// backup or write a mended base: the copies are written beside the files as a pair of copies
// (msgbase/pair_of_copies), flushed, and put in place as Compress puts its own.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "msgbase/failure.h"
#include "msgbase/file_holders.h"
#include "msgbase/kept_old_pair.h"
#include "msgbase/message_base.h"
#include "msgbase/pair_of_copies.h"

/// Fills the two new, empty copies, open read-write; false when it fails, with errno set or
/// failure filled in. Called under the base's write lock, with the base brought up to date.
using PairWriter = std::function<bool(int text_copy, int header_copy, FileFailure& failure)>;

enum class ReplaceResult {
    replaced,    // the new pair is in place and open
    unchanged,   // nothing was replaced: the old pair is open as it was
    unfinished,  // the text file was replaced but not the header file: the base is closed
};

/// What a replacement did: when replaced, the count of the new pair's messages (with what a
/// board wrote into the old pair meanwhile, carried over); otherwise why not.
struct ReplaceOutcome {
    ReplaceResult result = ReplaceResult::unchanged;
    std::uint16_t message_count = 0;
    FileFailure failure;
    // Refused because these programs hold a message file open (a board's host mode).
    std::vector<FileHolder> holders;
    unsigned carried_over = 0;
    unsigned not_carried = 0;
    KeptOldPair old_pair_kept;  // with not_carried: the old pair's copy, which holds them
};

/// Under the base's write lock, and unless another program keeps a message file open (then
/// refused with ops' holders, nothing changed): writes the copies with write_pair, beside
/// the files the paths' links lead to, with their owner, group and mode, flushes them and the
/// directory, and writes the marker (msgbase/replace_marker) by which start-up finishes the
/// pair after a cut-off between the renames, whatever its numbering and layout: any pair,
/// damaged or not, goes in byte for byte. Then the two renames, the marker removed, and the
/// reopening, as compress_files does, what a board wrote into the old pair since carried over.
ReplaceOutcome replace_message_files(MessageBase& base, const PairWriter& write_pair,
                                     const CompressFileOps& ops = system_compress_ops());
