/*
 * Decodes in one pass: the lead byte gives the length, each following byte adds six bits, and the
 * finished value is range checked; used is written only on success.
 */
#include "msgbase/utf8.h"

std::optional<char32_t> decode_utf8(std::string_view text, std::size_t at, std::size_t& used) {
    const auto lead = static_cast<unsigned char>(text[at]);
    std::size_t length = lead < 0x80         ? 1
                         : (lead >> 5) == 6  ? 2
                         : (lead >> 4) == 14 ? 3
                         : (lead >> 3) == 30 ? 4
                                             : 0;
    if (length == 0 || at + length > text.size()) return std::nullopt;
    // Masks off the length bits: C3 A9 gives 3, then 3 << 6 | 0x29 = 0xE9.
    char32_t c = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[at + i]);
        if ((next & 0xC0) != 0x80) return std::nullopt;
        c = c << 6 | (next & 0x3F);
    }
    // Indexed by length; C0 80 decodes to 0, below 0x80, so it is refused.
    constexpr char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (c < least[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return std::nullopt;
    used = length;
    return c;
}
