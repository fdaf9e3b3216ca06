#pragma once
// The file work of Compress: copying the kept messages into a pair of copies and putting
// them in place of the message files (msgbase/pair_of_copies: the states of the pair on
// disk, and what start-up does with each).
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "msgbase/failure.h"
#include "msgbase/file_holders.h"
#include "msgbase/kept_old_pair.h"
#include "msgbase/message_base.h"
#include "msgbase/pair_of_copies.h"

enum class CompressResult {
    compressed,  // the new pair is in place and open
    unchanged,   // nothing was replaced: the old pair is open as it was
    unfinished,  // the text file was replaced but not the header file: the base is closed
};

/// What a Compress did: when compressed, the count of the messages kept; otherwise why not.
struct CompressOutcome {
    CompressResult result = CompressResult::unchanged;
    std::uint16_t message_count = 0;
    FileFailure failure;
    // Refused because these programs hold a message file open (a board's host mode).
    std::vector<FileHolder> holders;
    // Compressed by leaving the pair alone: it already was what a Compress writes.
    bool left_alone = false;
    // Messages another program appended to the old files after they were copied, carried
    // into the new pair by an ordinary append, and those that could not be.
    unsigned carried_over = 0;
    unsigned not_carried = 0;
    KeptOldPair old_pair_kept;  // with not_carried: the old pair's copy, which holds them
    // From the last look for growth to the second rename: the time in which a board's append
    // split across the renames can still go astray.
    std::chrono::microseconds unguarded{0};
    // When compressed: the old pair, let go of when the outcome goes.
    std::shared_ptr<const ReplacedFiles> replaced_files;
};

/// Whether compress_files first asks if the pair already is what it would write.
enum class CompressCheck {
    look_first,         // and leaves it alone when it is (the menu's Compress)
    decided_to_change,  // the caller asked (compress_would_change, or the marks it has just
                        // written) under a write lock it still holds: not asked again
};

/// Under the base's write lock (which brings the base up to date with another instance's
/// writes), and unless another program holds a message file open (then it is refused with
/// the holders, nothing changed) or the new text file would pass the format's 2 GB, and
/// unless the pair already is what it would write (then left alone, left_alone set; asked
/// only with look_first), rebuilds both files from the messages not marked for deletion,
/// numbered 1 to n in file order with their bodies packed back to back, replaces the message
/// files and reopens the base. A board appends without the lock: after copying, the old files
/// are looked at again and what grew is copied too, until a look finds no growth; after the
/// renames the old files stay open until no other program holds them, and what still arrived
/// in them is carried into the new pair by an ordinary append. When unfinished the base is
/// closed and its message_count 0: nothing may be read or written through the old handles
/// until a start of the program finishes the job.
CompressOutcome compress_files(MessageBase& base,
                               const CompressFileOps& ops = system_compress_ops(),
                               CompressCheck check = CompressCheck::look_first);
