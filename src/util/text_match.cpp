/*
 * Searches code page 437 bytes without regard to the case of a to z. FoldedFinder folds its
 * pattern once and builds two tables, with which found_in compares and skips over the raw text.
 * may_be_within is a rougher first test for a larger stretch of bytes, and its yes still needs
 * found_in to confirm it. cp437_argument turns command line text into bytes of the same code page.
 */
#include "util/text_match.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "util/encoding.h"
#include "util/exit_status.h"

std::string folded(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = fold_letter(c);
    return out;
}

FoldedFinder::FoldedFinder(std::string_view pattern) : pattern_(folded(pattern)) {
    for (int b = 0; b < 256; ++b)
        fold_[b] = static_cast<std::uint8_t>(fold_letter(static_cast<char>(b)));
    const std::size_t m = pattern_.size();
    std::array<std::size_t, 256> folded_skip;
    folded_skip.fill(m);
    // The last byte is left out, as its distance of 0 would stop the search from moving on. ANNA
    // gives A 3 and N 1, the later N replacing the earlier; other bytes skip 4.
    for (std::size_t i = 0; i + 1 < m; ++i)
        folded_skip[static_cast<std::uint8_t>(pattern_[i])] = m - 1 - i;
    for (int b = 0; b < 256; ++b) skip_[b] = folded_skip[fold_[b]];
}

bool FoldedFinder::found_in(std::string_view text) const {
    const std::size_t m = pattern_.size(), n = text.size();
    // This must come before the loop: an empty pattern has skips of 0.
    if (m == 0) return true;
    if (n < m) return false;
    const auto* t = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto* p = reinterpret_cast<const std::uint8_t*>(pattern_.data());
    // ANNA in "Joanna": an n lies under the last place at 0 and at 1, each moving the pattern by
    // 1, and it matches at 2.
    for (std::size_t at = 0; at + m <= n; at += skip_[t[at + m - 1]]) {
        std::size_t i = m;
        while (i > 0 && fold_[t[at + i - 1]] == p[i - 1]) --i;
        if (i == 0) return true;
    }
    return false;
}

bool FoldedFinder::may_be_within(std::string_view bytes) const {
    if (pattern_.size() < 2) return true;
    // With the blank bit set on both sides a letter matches both its cases; other bytes match
    // one more byte each, which found_in turns away.
    const auto first = static_cast<char>(pattern_[0] | 0x20),
               second = static_cast<char>(pattern_[1] | 0x20);
    std::size_t at = 0;
#if defined(__SSE2__)
    const __m128i blank_bit = _mm_set1_epi8(0x20), firsts = _mm_set1_epi8(first),
                  seconds = _mm_set1_epi8(second);
    // Each turn tests 16 starting places but reads 17 bytes, since the second load begins one byte
    // later. The plain loop below takes the places left over.
    for (; at + 17 <= bytes.size(); at += 16) {
        const auto* here = reinterpret_cast<const __m128i*>(bytes.data() + at);
        const __m128i x = _mm_or_si128(_mm_loadu_si128(here), blank_bit);
        const __m128i y = _mm_or_si128(
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes.data() + at + 1)), blank_bit);
        if (_mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(x, firsts), _mm_cmpeq_epi8(y, seconds))))
            return true;
    }
#endif
    for (; at + 1 < bytes.size(); ++at)
        if ((bytes[at] | 0x20) == first && (bytes[at + 1] | 0x20) == second) return true;
    return false;
}

std::string cp437_argument(const std::string& utf8, const std::string& option) {
    Utf8Failure failure;
    if (auto bytes = utf8_to_cp437(utf8, failure)) return *bytes;
    throw UsageError(option + ", character " +
                     std::to_string(utf8_characters_in(utf8, failure.at) + 1) +
                     (failure.not_utf8 ? ": the text is not UTF-8"
                                       : ": the character has no code page 437 form"));
}
