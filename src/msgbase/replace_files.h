#pragma once
// Putting a whole new pair in place of the message files by Compress's protocol, for the
// tools that restore a backup or write a mended base: the copies are written beside the
// files and flushed, the text copy renamed first and the header copy second, so that at
// every instant the disk holds the old pair or the new one (start-up finishing the second
// rename after a cut-off between the two).
#include <functional>
#include <string>

#include "msgbase/compress_files.h"

/// Fills the two new, empty copies, open read-write; false when it fails, with errno set or
/// failure filled in. Called under the base's write lock, with the base brought up to date.
using PairWriter = std::function<bool(int text_copy, int header_copy, FileFailure& failure)>;

/// Under the base's write lock, and unless another program keeps a message file open (then
/// refused with ops' holders, nothing changed): writes the copies with write_pair, beside
/// the files the paths' links lead to, with their owner, group and mode, flushes them and the
/// directory, and checks that start-up could finish the pair after a cut-off (records
/// numbered 1 to n, bodies back to back from byte 0 to the text copy's end); a pair that
/// fails the check is refused, nothing replaced. Then the two renames and the reopening, as
/// compress_files does, with the same outcomes.
CompressOutcome replace_message_files(MessageBase& base, const PairWriter& write_pair,
                                      const CompressFileOps& ops = system_compress_ops());
