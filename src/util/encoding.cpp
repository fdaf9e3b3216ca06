#include "util/encoding.h"

#include <array>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "msgbase/utf8.h"
#include "screen/cp437.h"

namespace {

/// Each byte's glyph already in UTF-8, built once: a large export converts every byte.
struct GlyphTable {
    std::array<std::array<char, 4>, 256> utf8{};  // the bytes, then their count in [3]
    GlyphTable() {
        for (int b = 0; b < 256; ++b) {
            std::string text;
            append_utf8(text, cp437_glyph(static_cast<std::uint8_t>(b)));
            for (std::size_t i = 0; i < text.size(); ++i) utf8[b][i] = text[i];
            utf8[b][3] = static_cast<char>(text.size());
        }
    }
};

const GlyphTable& glyph_table() {
    static const GlyphTable table;
    return table;
}

#if defined(__SSE2__)
/// Whether the sixteen bytes at from are all printable ASCII.
bool sixteen_printable(const char* from, __m128i& sixteen) {
    sixteen = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
    // Signed: the upper half is below the blank too.
    const __m128i outside = _mm_or_si128(_mm_cmplt_epi8(sixteen, _mm_set1_epi8(0x20)),
                                         _mm_cmpgt_epi8(sixteen, _mm_set1_epi8(0x7E)));
    return _mm_movemask_epi8(outside) == 0;
}
#endif

}  // namespace

std::size_t printable_ascii_prefix(std::string_view bytes) {
    std::size_t at = 0;
#if defined(__SSE2__)
    for (__m128i sixteen; at + 16 <= bytes.size() && sixteen_printable(bytes.data() + at, sixteen);)
        at += 16;
#endif
    while (at < bytes.size() && bytes[at] >= 0x20 && bytes[at] < 0x7F) ++at;
    return at;
}

char* put_cp437_as_utf8(char* to, std::string_view bytes) {
    // Printable ASCII is its own glyph, and most of what a base holds: sixteen such bytes are
    // copied at once. Any other byte's four table bytes are stored whole and the end moved by
    // its length: no call per byte, where listings and exports spend their time.
    const GlyphTable& table = glyph_table();
    for (std::size_t at = 0; at < bytes.size();) {
#if defined(__SSE2__)
        __m128i sixteen;
        if (at + 16 <= bytes.size()) {
            if (sixteen_printable(bytes.data() + at, sixteen)) {
                _mm_storeu_si128(reinterpret_cast<__m128i*>(to), sixteen);
                to += 16;
                at += 16;
                continue;
            }
        } else if (const std::size_t back = at + 16 - bytes.size();
                   bytes.size() >= 16 && sixteen_printable(bytes.data() + at - back, sixteen)) {
            // The last sixteen bytes, those before at among them, are printable: each of
            // those went over as one byte, so the sixteen go over again where they began.
            _mm_storeu_si128(reinterpret_cast<__m128i*>(to - back), sixteen);
            return to + (bytes.size() - at);
        }
#endif
        // Eight at once for the short texts of header fields.
        if (at + 8 <= bytes.size()) {
            std::uint64_t eight;
            std::memcpy(&eight, bytes.data() + at, 8);
            constexpr std::uint64_t ones = 0x0101010101010101, highs = 0x8080808080808080;
            const std::uint64_t below_blank = (eight - 0x20 * ones) & ~eight & highs;
            const std::uint64_t above_tilde = ((eight + ones) | eight) & highs;
            if ((below_blank | above_tilde) == 0) {
                std::memcpy(to, &eight, 8);
                to += 8;
                at += 8;
                continue;
            }
        }
        const char byte = bytes[at++];
        const auto code = static_cast<unsigned char>(byte);
        if (code >= 0x20 && code < 0x7F) {
            *to++ = byte;
            continue;
        }
        const auto& glyph = table.utf8[code];
        std::memcpy(to, glyph.data(), glyph.size());
        to += glyph[3];
    }
    return to;
}

void append_cp437_as_utf8(std::string& out, std::string_view bytes) {
    // Printable ASCII goes over as it is; the rest through a buffer of room for the longest
    // glyphs: growing the string by that room would fill it with zeros first, a cost as large
    // as the conversion's.
    const std::size_t plain = printable_ascii_prefix(bytes);
    out.append(bytes.data(), plain);
    bytes.remove_prefix(plain);
    constexpr std::size_t piece = 1024;
    char converted[3 * piece + 1];  // the last glyph is stored as four bytes
    for (std::size_t at = 0; at < bytes.size(); at += piece) {
        const char* const end = put_cp437_as_utf8(converted, bytes.substr(at, piece));
        out.append(converted, static_cast<std::size_t>(end - converted));
    }
}

std::string cp437_to_utf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    append_cp437_as_utf8(out, bytes);
    return out;
}

std::optional<std::uint8_t> cp437_byte_of(char32_t character) {
    if (character >= 0x20 && character < 0x7F) return static_cast<std::uint8_t>(character);
    if (auto upper = cp437_byte_for(character)) return upper;
    for (int b = 1; b < 0x20; ++b)
        if (cp437_glyph(static_cast<std::uint8_t>(b)) == character)
            return static_cast<std::uint8_t>(b);
    if (cp437_glyph(0x7F) == character) return std::uint8_t{0x7F};
    return std::nullopt;
}

std::optional<std::string> utf8_to_cp437(std::string_view utf8, Utf8Failure& failure) {
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t at = 0; at < utf8.size();) {
        // Printable ASCII is its own byte: a run of it goes over whole.
        const std::size_t ascii = at + printable_ascii_prefix(utf8.substr(at));
        if (ascii > at) {
            out.append(utf8.data() + at, ascii - at);
            at = ascii;
            continue;
        }
        std::size_t used = 0;
        const auto character = decode_utf8(utf8, at, used);
        const auto byte = character ? cp437_byte_of(*character) : std::nullopt;
        if (!byte) {
            failure = {at, !character};
            return std::nullopt;
        }
        out += static_cast<char>(*byte);
        at += used;
    }
    return out;
}

std::size_t utf8_characters_in(std::string_view utf8, std::size_t bytes) {
    std::size_t count = 0;
    for (const char c : utf8.substr(0, bytes))
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
    return count;
}
