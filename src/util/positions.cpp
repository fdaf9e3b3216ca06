/*
 * Turns words such as "1,4-6" into ranges of positions, refusing with a UsageError what it cannot
 * read. parse_positions splits each word at its commas and range_of reads each part through
 * range_end; the whole word goes along so that the error can quote it. Numbers beyond the count
 * pass the parser, so refuse_past_end has to run before each_position, which sizes its table from
 * the highest position named.
 */
#include "util/positions.h"

#include <algorithm>
#include <charconv>
#include <string_view>

#include "util/exit_status.h"
#include "util/message_fields.h"

namespace {

[[noreturn]] void refuse_word(const std::string& word, const std::string& what) {
    throw UsageError(what + ": \"" + word + "\" is not a message position (" + positions_syntax +
                     "; 1 is the first)");
}

/// One end of a range; empty_value for an empty side.
unsigned range_end(std::string_view text, unsigned empty_value, const std::string& word,
                   const std::string& what) {
    if (text.empty()) return empty_value;
    unsigned value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first character that is no digit, so "4x" or the second dash of
    // "1-2-3" leaves end short of the text; a number too large for unsigned sets error.
    if (error != std::errc() || end != text.data() + text.size() || value == 0)
        refuse_word(word, what);
    return value;
}

PositionRange range_of(std::string_view part, unsigned count, const std::string& word,
                       const std::string& what) {
    const std::size_t dash = part.find('-');
    if (part.empty() || part == "-") refuse_word(word, what);
    if (dash == std::string_view::npos) {
        const unsigned n = range_end(part, 0, word, what);
        return {n, n};
    }
    const unsigned first = range_end(part.substr(0, dash), 1, word, what);
    // With 3 messages "5-" becomes 5-5, so refuse_past_end can name message 5 instead of the range
    // being refused as ending before it starts.
    const unsigned last = range_end(part.substr(dash + 1), std::max(count, first), word, what);
    if (last < first) throw UsageError(what + ": \"" + word + "\" ends before it starts");
    return {first, last};
}

}  // namespace

std::vector<PositionRange> parse_positions(const std::vector<std::string>& words, unsigned count,
                                           const std::string& what) {
    std::vector<PositionRange> ranges;
    for (const std::string& word : words) {
        std::string_view rest = word;
        if (rest.empty()) refuse_word(word, what);
        // Ends on a missing comma, not on an empty rest, so "1," still yields an empty last part
        // for range_of to refuse.
        while (true) {
            const std::size_t comma = rest.find(',');
            ranges.push_back(range_of(rest.substr(0, comma), count, word, what));
            if (comma == std::string_view::npos) break;
            rest = rest.substr(comma + 1);
        }
    }
    return ranges;
}

void refuse_past_end(const std::vector<PositionRange>& ranges, unsigned count) {
    for (const PositionRange& range : ranges)
        if (range.last > count)
            throw UsageError("There is no message " +
                             std::to_string(range.first > count ? range.first : range.last) +
                             ": the base holds " + counted(count, "message"));
}

std::vector<unsigned> each_position(const std::vector<PositionRange>& ranges) {
    std::vector<unsigned> positions;
    unsigned highest = 0;
    for (const PositionRange& range : ranges) highest = std::max(highest, range.last);
    // Indexed by position, slot 0 unused: "4-6,5,1" gives 4, 5, 6, 1.
    std::vector<bool> named(highest + 1, false);
    for (const PositionRange& range : ranges)
        for (unsigned n = range.first; n <= range.last; ++n)
            if (!named[n]) {
                named[n] = true;
                positions.push_back(n);
            }
    return positions;
}
