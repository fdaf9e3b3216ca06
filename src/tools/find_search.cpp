// Find's search over the header file, read in runs of records.
#include <algorithm>
#include <cstring>
#include <vector>

#include "msgbase/file_io.h"
#include "tools/find.h"

namespace {

constexpr unsigned records_per_read = 512;

char fold(char ch) {
    return ch >= 'a' && ch <= 'z' ? static_cast<char>(ch - 'a' + 'A') : ch;
}

/// The pattern's text begins the header's text (both bounded by their fields).
template <std::size_t N>
bool begins_with(const std::array<char, N>& header_field, const std::array<char, N>& pattern_field) {
    const std::string_view pattern = header_text(pattern_field);
    const std::string_view text = header_text(header_field);
    if (text.size() < pattern.size()) return false;
    for (std::size_t i = 0; i < pattern.size(); ++i)
        if (fold(text[i]) != fold(pattern[i])) return false;
    return true;
}

/// The first of messages first to last that fits, or 0. The count is wider than 16 bits,
/// so that last = 65,535 ends the loop.
unsigned search_range(MessageBase& base, const MessageHeader& pattern, unsigned first,
                      unsigned last) {
    std::vector<std::uint8_t> records(records_per_read * header_record_size);
    for (unsigned n = first; n <= last; n += records_per_read) {
        const unsigned run = std::min(records_per_read, last - n + 1);
        const off_t at = static_cast<off_t>(n - 1) * static_cast<off_t>(header_record_size);
        const std::size_t got =
            read_at(base.header_file, records.data(), run * header_record_size, at) /
            header_record_size;
        for (unsigned i = 0; i < got; ++i) {
            HeaderBytes bytes;
            std::memcpy(bytes.data(), records.data() + i * header_record_size, bytes.size());
            if (header_matches(pattern, decode_header(bytes))) return n + i;
        }
    }
    return 0;
}

}  // namespace

bool header_matches(const MessageHeader& pattern, const MessageHeader& header) {
    if (pattern.number != 0 && pattern.number != header.number) return false;
    return begins_with(header.to, pattern.to) && begins_with(header.from, pattern.from) &&
           begins_with(header.re, pattern.re);
}

std::uint16_t search_messages(Context& ctx, const MessageHeader& pattern) {
    const unsigned current = ctx.list.current_message;
    unsigned found = search_range(ctx.base, pattern, current + 1, ctx.base.message_count);
    if (found == 0) found = search_range(ctx.base, pattern, 1, current);
    return static_cast<std::uint16_t>(found);
}
