// Find's search over the header file, read in runs of records.
#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "msgbase/file_io.h"
#include "screen/cp437.h"
#include "tools/find.h"
#include "tools/find_internal.h"

namespace {

// The pattern is typed in capitals: a small letter of a header, é as well as e, matches its
// capital.
char fold(char ch) {
    return static_cast<char>(cp437_upper(static_cast<std::uint8_t>(ch)));
}

/// The pattern's criteria, taken out of it once per search: its texts folded, each with the
/// place of its field in a record.
struct Criteria {
    std::uint16_t number;
    std::array<std::uint8_t, 256> fold;  // fold() of every byte: one look-up a byte compared
    struct Text {
        std::string folded;
        std::size_t field_at;
    };
    std::vector<Text> texts;  // only those given
};

Criteria criteria_of(const MessageHeader& pattern) {
    Criteria criteria{pattern.number, {}, {}};
    for (int byte = 0; byte < 256; ++byte)
        criteria.fold[static_cast<std::size_t>(byte)] =
            cp437_upper(static_cast<std::uint8_t>(byte));
    const std::pair<std::string_view, std::size_t> texts[] = {
        {header_text(pattern.to), header_field::to_at},
        {header_text(pattern.from), header_field::from_at},
        {header_text(pattern.re), header_field::re_at}};
    for (const auto& [text, field_at] : texts) {
        if (text.empty()) continue;
        std::string folded(text);
        for (char& ch : folded) ch = fold(ch);
        criteria.texts.push_back({std::move(folded), field_at});
    }
    return criteria;
}

bool begins_with(const Criteria& criteria, const std::uint8_t* field, const std::string& folded) {
    for (std::size_t i = 0; i < folded.size(); ++i)
        if (criteria.fold[field[i]] != static_cast<std::uint8_t>(folded[i])) return false;
    return true;
}

/// The test on the record's bytes, so that a search decodes nothing: the number, then the
/// first character of each text (where nearly every record differs), then the texts whole.
/// A pattern text is no longer than its field, and holds no NUL, so a header text that ends
/// earlier differs.
bool record_matches(const Criteria& criteria, const std::uint8_t* record) {
    const auto number = static_cast<std::uint16_t>(record[header_field::number_at] |
                                                   record[header_field::number_at + 1] << 8);
    if (criteria.number != 0 && criteria.number != number) return false;
    for (const Criteria::Text& text : criteria.texts)
        if (criteria.fold[record[text.field_at]] != static_cast<std::uint8_t>(text.folded[0]))
            return false;
    for (const Criteria::Text& text : criteria.texts)
        if (!begins_with(criteria, record + text.field_at, text.folded)) return false;
    return true;
}

/// The first of messages first to last that fits, or 0.
unsigned search_range(MessageBase& base, const Criteria& criteria, unsigned first, unsigned last) {
    unsigned found = 0;
    for_each_record_run(
        system_file_ops(), base.header_file, first, last,
        [&](unsigned run_first, const std::uint8_t* records, unsigned count) {
            for (unsigned i = 0; i < count; ++i) {
                if (!record_matches(criteria, records + i * header_record_size)) continue;
                found = run_first + i;
                return false;
            }
            return true;
        },
        records_per_long_run);
    return found;
}

}  // namespace

bool header_matches(const MessageHeader& pattern, const MessageHeader& header) {
    return record_matches(criteria_of(pattern), encode_header(header).data());
}

std::uint16_t search_messages(Context& ctx, const MessageHeader& pattern) {
    const unsigned current = ctx.list.current_message;
    const Criteria criteria = criteria_of(pattern);
    unsigned found = search_range(ctx.base, criteria, current + 1, ctx.base.message_count);
    if (found == 0) found = search_range(ctx.base, criteria, 1, current);
    return static_cast<std::uint16_t>(found);
}
