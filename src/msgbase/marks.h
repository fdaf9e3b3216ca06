#pragma once
// Marks (the deleted and private flags) written to the header file all together or not at
// all: the flags of the records that change, flushed to disk once, and put back when any
// write fails. The screen's D and P and papyron-util's mark and purge all write through it.
#include <cstdint>
#include <vector>

#include "msgbase/failure.h"
#include "msgbase/file_io.h"
#include "msgbase/message_base.h"

struct FlagChange {
    unsigned position;  // from 1
    std::uint8_t old_flags;
    std::uint8_t new_flags;
};

/// Writes each change's flags byte into its record and flushes the header file; the caller
/// holds the base's write lock. A mark changes nothing else in a record. Records close
/// together are read and written back as one run. On a failure every flag is put back and
/// false returned, failure saying why.
bool write_marks(const MessageBase& base, std::vector<FlagChange> changes, FileFailure& failure,
                 const FileOps& ops = system_file_ops());

/// Flips one flag bit of message position (D or P on the list), as write_marks does; the
/// record's new flags, or false with failure when it cannot be read whole or written.
bool flip_mark(const MessageBase& base, unsigned position, std::uint8_t bit, std::uint8_t& flags,
               FileFailure& failure, const FileOps& ops = system_file_ops());
