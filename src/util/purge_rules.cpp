/*
 * Turns message headers into a purge decision. A record is decoded only as far as the given fields
 * ask, boiled down to a small entry, and the entries of the whole base are then judged together,
 * because keeping the newest and capping the total depend on counts over all of them. Age limits
 * are compared as yyyymmdd integers, which sort like the dates; day arithmetic goes through a
 * serial day number. The same EntryFields must go to decode_fields and purge_entry for a record.
 */
#include "util/purge_rules.h"

#include <algorithm>
#include <cstring>

namespace {

/// Days since 1970-01-01 of a civil date, and back (Hinnant's algorithms).
std::int64_t days_from_civil(int year, int month, int day) {
    // January and February count as months 10 and 11 of the year before, so a leap day falls at
    // the year's end and shifts no later month.
    year -= month <= 2;
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const int year_of_era = static_cast<int>(year - era * 400);
    const int day_of_year = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
    return era * 146097 + day_of_era - 719468;
}

CalendarDate civil_from_days(std::int64_t days) {
    days += 719468;
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const int day_of_era = static_cast<int>(days - era * 146097);
    // Takes out the leap days before dividing: day 1460 of an era, a 29 February, gives 1459 / 365
    // = 3 and stays in year 3.
    const int year_of_era =
        (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
    const int day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
    const int mp = (5 * day_of_year + 2) / 153;
    const int day = day_of_year - (153 * mp + 2) / 5 + 1;
    const int month = mp < 10 ? mp + 3 : mp - 9;
    const int year = static_cast<int>(year_of_era + era * 400) + (month <= 2);
    return {year, month, day};
}

// With neither key set, old_enough calls every dated entry old, so decide_purge asks this first.
bool has_age_rule(const PurgeRules& rules) {
    return rules.older_than_key || rules.before_key;
}

/// Whether the candidate is old by every age rule; nullopt when its date does not parse.
std::optional<bool> old_enough(const PurgeEntry& entry, const PurgeRules& rules) {
    // Must come before the comparisons: 0 is below any real key and would pass as old.
    if (entry.date_key == 0) return std::nullopt;
    for (const auto& key : {rules.older_than_key, rules.before_key})
        if (key && entry.date_key >= *key) return false;
    return true;
}

}  // namespace

// One day before 2024-03-01 gives 20240229.
std::int32_t days_before(const CalendarDate& today, unsigned days) {
    return civil_from_days(days_from_civil(today.year, today.month, today.day) - days).key();
}

void decode_fields(const std::uint8_t* record, EntryFields fields, MessageHeader& header) {
    if (fields.texts) {
        HeaderBytes bytes;
        std::memcpy(bytes.data(), record, bytes.size());
        header = decode_header(bytes);
        return;
    }
    // The flags, the body's place and the date lie in the record's first nine bytes and at
    // the date's place: only those are decoded, the rest left as it was.
    const auto little_endian = [record](std::size_t at, std::size_t size) {
        std::uint32_t value = 0;
        // Goes from the last byte down: 0x34 0x12 becomes 0x1234.
        for (std::size_t i = size; i-- > 0;) value = value << 8 | record[at + i];
        return value;
    };
    header.number = static_cast<std::uint16_t>(little_endian(header_field::number_at, 2));
    header.body_offset = little_endian(header_field::body_offset_at, 4);
    header.body_length = static_cast<std::uint16_t>(little_endian(header_field::body_length_at, 2));
    header.flags = record[header_field::flags_at];
    if (fields.date)
        std::memcpy(header.date.data(), record + header_field::date_at, header.date.size());
}

PurgeEntry purge_entry(const MessageHeader& header, const MessageFilter& filter,
                       std::uint64_t text_size, EntryFields fields) {
    // Without fields.date, the reused header may still hold an earlier record's date, so it is not
    // parsed.
    const auto date = fields.date ? parse_header_date(header_text(header.date)) : std::nullopt;
    return {header.flags, !fields.texts || filter.matches(header),
            static_cast<std::uint16_t>(body_bytes_within(header, text_size)),
            date ? date->key() : 0};
}

PurgeDecision decide_purge(const std::vector<PurgeEntry>& entries, const PurgeRules& rules) {
    const unsigned count = static_cast<unsigned>(entries.size());
    PurgeDecision decision;
    decision.marked.assign(count + 1, false);
    const auto candidate = [&](const PurgeEntry& entry) {
        return !(entry.flags & MSG_DELETED) && entry.selected &&
               !(rules.keep_private && (entry.flags & MSG_PRIVATE));
    };
    // Counted first rather than gathered: a whole base of positions is more to allocate and
    // fill than a second walk over the entries costs.
    unsigned unmarked = 0, candidates = 0;
    for (const PurgeEntry& entry : entries) {
        unmarked += !(entry.flags & MSG_DELETED);
        candidates += candidate(entry);
    }
    // Capped at the candidates, so the subtraction below cannot wrap: keeping 10 of 4 leaves none
    // open.
    const unsigned kept = rules.keep_last ? std::min(*rules.keep_last, candidates) : 0;
    const unsigned open = candidates - kept;  // the newest are kept: the first others are open
    // Visits the open candidates oldest first until visit returns false; marks do not alter who is
    // a candidate, so both passes see the same ones.
    const auto for_each_open = [&](const auto& visit) {
        for (unsigned n = 1, seen = 0; n <= count && seen < open; ++n)
            if (candidate(entries[n - 1])) {
                ++seen;
                if (!visit(n)) return;
            }
    };
    const auto mark = [&](unsigned n) {
        decision.marked[n] = true;
        ++decision.marked_count;
    };
    if (!has_age_rule(rules) && !rules.max_messages) {
        for_each_open([&](unsigned n) {
            mark(n);
            return true;
        });
        return decision;
    }
    if (has_age_rule(rules))
        for_each_open([&](unsigned n) {
            const auto old = old_enough(entries[n - 1], rules);
            if (!old) ++decision.undated;
            if (old.value_or(false)) mark(n);
            return true;
        });
    // Runs after the age marks, which count towards the limit: with 10 unmarked, 3 marked by age
    // and a limit of 5, two more are marked. Messages that are no candidates count in unmarked
    // too, so the total can stay above the limit.
    if (rules.max_messages)
        for_each_open([&](unsigned n) {
            if (unmarked - decision.marked_count <= *rules.max_messages) return false;
            if (!decision.marked[n]) mark(n);
            return true;
        });
    return decision;
}
