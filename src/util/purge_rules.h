#pragma once
// Which messages a purge marks for deletion, decided from the headers alone:
//   - the candidates are the messages not yet marked, that pass --to, --from and --subject,
//     and are not private when --keep-private is given;
//   - the newest --keep-last N candidates (by position, the order they arrived in) are kept;
//   - of the others, a candidate is marked when it is older than every age rule given
//     (--older-than DAYS, --before DATE; a date that does not parse is never old), and,
//     with --max-messages N, the oldest further ones until at most N messages stay unmarked;
//   - with neither an age rule nor --max-messages, every candidate not kept is marked.
#include <cstdint>
#include <optional>
#include <vector>

#include "msgbase/header.h"
#include "util/dates.h"
#include "util/filter.h"

struct PurgeRules {
    std::optional<std::int32_t> older_than_key;  // marked when dated before this day (yyyymmdd)
    std::optional<std::int32_t> before_key;
    std::optional<unsigned> keep_last;
    std::optional<unsigned> max_messages;
    bool keep_private = false;
};

struct PurgeDecision {
    std::vector<bool> marked;  // by position from 1 (index 0 unused)
    unsigned marked_count = 0;
    unsigned undated = 0;      // candidates spared because their date does not parse
};

/// The day DAYS before today, as a date key.
std::int32_t days_before(const CalendarDate& today, unsigned days);

/// headers[i] is the message at position i + 1.
PurgeDecision decide_purge(const std::vector<MessageHeader>& headers, const MessageFilter& filter,
                           const PurgeRules& rules);
