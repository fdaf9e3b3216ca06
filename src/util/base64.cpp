#include "util/base64.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

/// The two characters of every 12 bits, so that three bytes take two look-ups, not four.
struct PairTable {
    std::array<char, 4096 * 2> pairs{};
    PairTable() {
        for (int v = 0; v < 4096; ++v) {
            pairs[2 * v] = alphabet[v >> 6];
            pairs[2 * v + 1] = alphabet[v & 63];
        }
    }
};

const PairTable& pair_table() {
    static const PairTable table;
    return table;
}

/// The six bits of each base64 character; -1 for any other byte.
constexpr std::array<std::int8_t, 256> digit_values = [] {
    std::array<std::int8_t, 256> values{};
    values.fill(-1);
    for (int i = 0; i < 64; ++i)
        values[static_cast<unsigned char>(alphabet[i])] = static_cast<std::int8_t>(i);
    return values;
}();

/// A character's six bits at their place in a group (a bad character's are thrown away with
/// the whole text).
std::uint32_t bits(int digit, int shift) {
    return static_cast<std::uint32_t>(digit) << shift;
}

#if defined(__x86_64__)
/// Twelve bytes at a step into sixteen characters with byte shuffles, on processors that have
/// them (an export's JSON is nearly all base64): each 32-bit lane takes three bytes, its four
/// six-bit values moved apart by two multiplications, each value turned into its character by
/// the offset of its range (A-Z, a-z, 0-9, + and /). Reads sixteen bytes a step, so it stops
/// four short of the end; returns the bytes it took.
__attribute__((target("ssse3"))) std::size_t encode_twelves(const unsigned char* data,
                                                            std::size_t size, char* to) {
    const __m128i spread = _mm_set_epi8(10, 11, 9, 10, 7, 8, 6, 7, 4, 5, 3, 4, 1, 2, 0, 1);
    const __m128i range_offsets =
        _mm_setr_epi8('a' - 26, '0' - 52, '0' - 52, '0' - 52, '0' - 52, '0' - 52, '0' - 52,
                      '0' - 52, '0' - 52, '0' - 52, '0' - 52, '+' - 62, '/' - 63, 'A', 0, 0);
    std::size_t i = 0;
    for (; i + 16 <= size; i += 12, to += 16) {
        const __m128i lanes =
            _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i)), spread);
        const __m128i high = _mm_mulhi_epu16(_mm_and_si128(lanes, _mm_set1_epi32(0x0FC0FC00)),
                                             _mm_set1_epi32(0x04000040));
        const __m128i low = _mm_mullo_epi16(_mm_and_si128(lanes, _mm_set1_epi32(0x003F03F0)),
                                            _mm_set1_epi32(0x01000010));
        const __m128i values = _mm_or_si128(high, low);
        // 0-51 to 0, 52-61 to 1-10, 62 to 11, 63 to 12; then 0-25 to 13.
        __m128i range = _mm_subs_epu8(values, _mm_set1_epi8(51));
        range = _mm_or_si128(
            range, _mm_and_si128(_mm_cmpgt_epi8(_mm_set1_epi8(26), values), _mm_set1_epi8(13)));
        const __m128i characters = _mm_add_epi8(_mm_shuffle_epi8(range_offsets, range), values);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to), characters);
    }
    return i;
}

/// The same 24 bytes into 32 characters a step, where the processor has vectors twice as wide:
/// each half of a vector shuffles within itself, so the load starts four bytes early and the
/// lower half finds its twelve bytes four places on. Starts at 4 or later; returns where it
/// stopped.
__attribute__((target("avx2"))) std::size_t encode_twentyfours(const unsigned char* data,
                                                               std::size_t from, std::size_t size,
                                                               char* to) {
    const __m256i spread =
        _mm256_setr_epi8(5, 4, 6, 5, 8, 7, 9, 8, 11, 10, 12, 11, 14, 13, 15, 14,  // lower half
                         1, 0, 2, 1, 4, 3, 5, 4, 7, 6, 8, 7, 10, 9, 11, 10);
    const __m256i range_offsets =
        _mm256_setr_epi8('a' - 26, '0' - 52, '0' - 52, '0' - 52, '0' - 52, '0' - 52, '0' - 52,
                         '0' - 52, '0' - 52, '0' - 52, '0' - 52, '+' - 62, '/' - 63, 'A', 0, 0,
                         'a' - 26, '0' - 52, '0' - 52, '0' - 52, '0' - 52, '0' - 52, '0' - 52,
                         '0' - 52, '0' - 52, '0' - 52, '0' - 52, '+' - 62, '/' - 63, 'A', 0, 0);
    std::size_t i = from;
    for (; i + 28 <= size; i += 24, to += 32) {
        const __m256i lanes = _mm256_shuffle_epi8(
            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + i - 4)), spread);
        const __m256i high = _mm256_mulhi_epu16(
            _mm256_and_si256(lanes, _mm256_set1_epi32(0x0FC0FC00)), _mm256_set1_epi32(0x04000040));
        const __m256i low = _mm256_mullo_epi16(
            _mm256_and_si256(lanes, _mm256_set1_epi32(0x003F03F0)), _mm256_set1_epi32(0x01000010));
        const __m256i values = _mm256_or_si256(high, low);
        __m256i range = _mm256_subs_epu8(values, _mm256_set1_epi8(51));
        range =
            _mm256_or_si256(range, _mm256_and_si256(_mm256_cmpgt_epi8(_mm256_set1_epi8(26), values),
                                                    _mm256_set1_epi8(13)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(to),
                            _mm256_add_epi8(_mm256_shuffle_epi8(range_offsets, range), values));
    }
    return i;
}

/// Sixteen characters into twelve bytes at a step (the reverse of encode_twelves): each
/// character's range found from its high and low four bits by two table look-ups, which also
/// tell a byte that is no base64 character; its six bits by the range's offset; the four
/// values of each 32-bit lane packed by two multiply-adds. Writes sixteen bytes a step, so it
/// stops while out_room is at least sixteen. Returns the characters it took; bad set at the
/// first step that holds a byte outside the alphabet (nothing decoded from that step on).
__attribute__((target("ssse3"))) std::size_t decode_sixteens(const unsigned char* text,
                                                             std::size_t size, char* to,
                                                             std::size_t out_room, bool& bad) {
    // Bit sets by low and high four bits: a byte is a character when its two sets meet in no
    // bit (every byte of 0x80 and above has its high set 0x10, which every low set holds).
    const __m128i low_sets = _mm_setr_epi8(0x15, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11,
                                           0x11, 0x13, 0x1A, 0x1B, 0x1B, 0x1B, 0x1A);
    const __m128i high_sets = _mm_setr_epi8(0x10, 0x10, 0x01, 0x02, 0x04, 0x08, 0x04, 0x08, 0x10,
                                            0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10);
    // What each range adds to its characters, by the high four bits ('/' by the index below 2).
    const __m128i offsets = _mm_setr_epi8(0, 16, 19, 4, -65, -65, -71, -71, 0, 0, 0, 0, 0, 0, 0, 0);
    const __m128i nibble = _mm_set1_epi8(0x0F);
    const __m128i slash = _mm_set1_epi8('/');
    const __m128i order = _mm_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1);
    std::size_t i = 0;
    for (; i + 16 <= size && out_room >= 16; i += 16, to += 12, out_room -= 12) {
        const __m128i chars = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
        const __m128i high = _mm_and_si128(_mm_srli_epi32(chars, 4), nibble);
        const __m128i low = _mm_and_si128(chars, nibble);
        const __m128i sets =
            _mm_and_si128(_mm_shuffle_epi8(low_sets, low), _mm_shuffle_epi8(high_sets, high));
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(sets, _mm_setzero_si128())) != 0xFFFF) {
            bad = true;
            return i;
        }
        const __m128i index = _mm_add_epi8(high, _mm_cmpeq_epi8(chars, slash));
        const __m128i values = _mm_add_epi8(chars, _mm_shuffle_epi8(offsets, index));
        const __m128i pairs = _mm_maddubs_epi16(values, _mm_set1_epi32(0x01400140));
        const __m128i lanes = _mm_madd_epi16(pairs, _mm_set1_epi32(0x00011000));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to), _mm_shuffle_epi8(lanes, order));
    }
    return i;
}

std::size_t decode_fast(const unsigned char* text, std::size_t size, char* to, std::size_t out_room,
                        bool& bad) {
    static const bool has_shuffles = __builtin_cpu_supports("ssse3");
    return has_shuffles ? decode_sixteens(text, size, to, out_room, bad) : 0;
}

std::size_t encode_fast(const unsigned char* data, std::size_t size, char* to) {
    static const bool has_shuffles = __builtin_cpu_supports("ssse3");
    static const bool has_wide = __builtin_cpu_supports("avx2");
    if (!has_shuffles) return 0;
    // The first twelve by the narrow step, so that the wide one may load four bytes early.
    std::size_t done = encode_twelves(data, std::min<std::size_t>(size, 16), to);
    if (has_wide && done > 0) done = encode_twentyfours(data, done, size, to + done / 3 * 4);
    return done + encode_twelves(data + done, size - done, to + done / 3 * 4);
}
#else
std::size_t encode_fast(const unsigned char*, std::size_t, char*) {
    return 0;
}
std::size_t decode_fast(const unsigned char*, std::size_t, char*, std::size_t, bool&) {
    return 0;
}
#endif

}  // namespace

char* put_base64(char* to, std::string_view bytes) {
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t whole = bytes.size() / 3 * 3;
    const char* pairs = pair_table().pairs.data();
    std::size_t i = encode_fast(data, whole, to);
    to += i / 3 * 4;
    // Six bytes at a time from one eight-byte load (read big-endian: base64 takes the bits
    // from the first byte's highest down), eight characters by four look-ups.
    for (; i + 8 <= whole; i += 6, to += 8) {
        std::uint64_t v;
        std::memcpy(&v, data + i, sizeof v);
        if constexpr (std::endian::native == std::endian::little) v = __builtin_bswap64(v);
        std::memcpy(to, pairs + 2 * (v >> 52), 2);
        std::memcpy(to + 2, pairs + 2 * (v >> 40 & 0xFFF), 2);
        std::memcpy(to + 4, pairs + 2 * (v >> 28 & 0xFFF), 2);
        std::memcpy(to + 6, pairs + 2 * (v >> 16 & 0xFFF), 2);
    }
    for (; i < whole; i += 3, to += 4) {
        const std::uint32_t v = data[i] << 16 | data[i + 1] << 8 | data[i + 2];
        std::memcpy(to, pairs + 2 * (v >> 12), 2);
        std::memcpy(to + 2, pairs + 2 * (v & 0xFFF), 2);
    }
    const std::size_t left = bytes.size() - whole;
    if (left == 0) return to;
    const std::uint32_t v = data[whole] << 16 | (left == 2 ? data[whole + 1] << 8 : 0);
    *to++ = alphabet[v >> 18];
    *to++ = alphabet[v >> 12 & 63];
    *to++ = left == 2 ? alphabet[v >> 6 & 63] : '=';
    *to++ = '=';
    return to;
}

void append_base64(std::string& out, std::string_view bytes) {
    const std::size_t at = out.size();
    out.resize(at + base64_size(bytes.size()));
    put_base64(out.data() + at, bytes);
}

std::string base64(std::string_view bytes) {
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    append_base64(out, bytes);
    return out;
}

std::optional<std::string> from_base64(std::string_view text) {
    std::string out;
    if (!append_from_base64(out, text)) return std::nullopt;
    return out;
}

bool append_from_base64(std::string& out, std::string_view text) {
    if (text.size() % 4 != 0) return false;
    const std::size_t pad =
        text.empty() ? 0 : (text.back() == '=') + (text.size() > 1 && text[text.size() - 2] == '=');
    if (pad == 1 && text.size() > 1 && text[text.size() - 2] == '=') return false;
    const std::size_t start = out.size();
    out.resize(start + text.size() / 4 * 3 - pad);
    const auto* in = reinterpret_cast<const unsigned char*>(text.data());
    char* to = out.data() + start;
    // Every group but a padded last one: no test for the end, a bad character found once
    // after the loop (its bits gathered, any -1 sets the sign).
    const std::size_t whole = text.size() / 4 - (pad > 0 ? 1 : 0);
    bool bad = false;
    const std::size_t fast = decode_fast(in, whole * 4, to, out.size() - start, bad);
    in += fast;
    to += fast / 4 * 3;
    int seen = bad ? -1 : 0;
    for (std::size_t g = fast / 4; !bad && g < whole; ++g, in += 4, to += 3) {
        const int a = digit_values[in[0]], b = digit_values[in[1]];
        const int c = digit_values[in[2]], d = digit_values[in[3]];
        seen |= a | b | c | d;
        const std::uint32_t v = bits(a, 18) | bits(b, 12) | bits(c, 6) | bits(d, 0);
        to[0] = static_cast<char>(v >> 16);
        to[1] = static_cast<char>(v >> 8);
        to[2] = static_cast<char>(v);
    }
    if (pad > 0 && !bad) {
        const int a = digit_values[in[0]], b = digit_values[in[1]];
        const int c = pad == 2 ? 0 : digit_values[in[2]];
        seen |= a | b | c;
        const std::uint32_t v = bits(a, 18) | bits(b, 12) | bits(c, 6);
        to[0] = static_cast<char>(v >> 16);
        if (pad == 1) to[1] = static_cast<char>(v >> 8);
    }
    if (seen < 0) {
        out.resize(start);
        return false;
    }
    return true;
}
