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

/// Writes each change's flags byte into its record and flushes the header file. A mark
/// changes nothing else in a record, so this leaves the same bytes as the list's D and P,
/// and a one-byte write cannot be left half done. On a failure the bytes already written
/// are put back and a UtilError (3) says what failed.
void write_flag_changes(MessageBase& base, const std::vector<FlagChange>& changes);
