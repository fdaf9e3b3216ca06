#pragma once
// What repair would mend in a base, worked out from the open files without writing: each
// error check reports, and the bytes no header points to, with the fix that goes with it.
#include <cstdint>
#include <string>
#include <vector>

#include "msgbase/compress_files.h"
#include "msgbase/mended_pair.h"
#include "msgbase/message_base.h"

struct RepairFix {
    unsigned record;   // 0: the base as a whole
    std::string kind;  // as check names it: partial_record, body_past_end, ...
    std::string text;  // the finding and its fix, in words
};

struct RepairPlan {
    std::vector<RepairFix> fixes;
    bool numbered_in_order = true;    // the records number 1 to n
    bool too_many_records = false;    // past 65,535: not mended, repair refuses
    std::uint64_t new_text_size = 0;  // the text file once every body has its own bytes
};

/// Looks at every record of the open base (and the header file's size).
RepairPlan plan_repair(const MessageBase& base);
