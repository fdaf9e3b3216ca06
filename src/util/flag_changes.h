#pragma once
// Marks written to the header file all together or not at all: the flags of the records
// that change, flushed to disk once, and put back when any write fails.
#include <cstdint>
#include <vector>

#include "msgbase/message_base.h"

struct FlagChange {
    unsigned position;  // from 1
    std::uint8_t old_flags;
    std::uint8_t new_flags;
};

/// Writes each change's flags byte into its record and flushes the header file, under the
/// base's write lock. A mark changes nothing else in a record, so the records are those the
/// list's D and P would leave. Records close together are read and written back as one run.
/// On a failure every flag is put back and a UtilError (3) says what failed.
void write_flag_changes(MessageBase& base, std::vector<FlagChange> changes);
