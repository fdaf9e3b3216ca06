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
#include "util/compress_estimate.h"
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
    unsigned undated = 0;  // candidates spared because their date does not parse
};

/// What the rules look at in one message, 8 bytes, so a whole base is held for the decision.
struct PurgeEntry {
    std::uint8_t flags = 0;
    bool selected = false;         // passes --to, --from and --subject
    std::uint16_t text_bytes = 0;  // of its body that lie within the text file
    std::int32_t date_key = 0;     // yyyymmdd; 0 when the date does not parse
};
/// Which fields of a record the rules look at beyond its flags and body: the date only for an
/// age rule, the texts only for --to, --from or --subject.
struct EntryFields {
    bool date = true;
    bool texts = true;
};
/// A record decoded into header only as far as the rules look at it (all of it for a text
/// filter); the fields it does not look at are left as they were. One header is reused for
/// a whole base: building and copying one for every record cost more than decoding it.
void decode_fields(const std::uint8_t* record, EntryFields fields, MessageHeader& header);
PurgeEntry purge_entry(const MessageHeader& header, const MessageFilter& filter,
                       std::uint64_t text_size, EntryFields fields = {});

/// The day DAYS before today, as a date key.
std::int32_t days_before(const CalendarDate& today, unsigned days);

/// entries[i] is the message at position i + 1.
PurgeDecision decide_purge(const std::vector<PurgeEntry>& entries, const PurgeRules& rules);
