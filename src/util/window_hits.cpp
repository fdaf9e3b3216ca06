#include "util/window_hits.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "util/text_match.h"

namespace {

/// The place in the pattern of its rarest byte in ordinary text, by the frequency of English
/// letters; blanks and line ends are the commonest, other bytes the rarest.
std::size_t rarest_place(const std::string& pattern) {
    static constexpr std::string_view common_first = " \rETAOINSHRDLCUMWFGYPBVKJXQZ";
    std::size_t best = 0, best_rank = 0;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const std::size_t found = common_first.find(pattern[i]);
        const std::size_t rank = found == std::string_view::npos ? common_first.size() : found;
        if (i == 0 || rank > best_rank) {
            best = i;
            best_rank = rank;
        }
    }
    return best;
}

}  // namespace

WindowHits::WindowHits(const std::string& folded_pattern)
    : pattern_(folded_pattern), rare_(rarest_place(folded_pattern)) {}

bool WindowHits::may_hold(const BodyReader& reader, std::span<const std::uint8_t> body) {
    return !hits_in(reader, body).empty();
}

std::span<const std::uint32_t> WindowHits::hits_in(const BodyReader& reader,
                                                   std::span<const std::uint8_t> body) {
    const auto window = reader.window();
    if (window.data() != seen_data_ || window.size() != seen_size_ ||
        reader.window_start() != seen_start_)
        find_hits(reader);
    const auto start = static_cast<std::uint32_t>(body.data() - window.data());
    const auto first = std::lower_bound(hits_.begin(), hits_.end(), start);
    auto last = first;
    while (last != hits_.end() && *last + pattern_.size() <= start + body.size()) ++last;
    return {first, last};
}

void WindowHits::find_hits(const BodyReader& reader) {
    const auto window = reader.window();
    seen_data_ = window.data();
    seen_size_ = window.size();
    seen_start_ = reader.window_start();
    hits_.clear();
    if (window.size() < pattern_.size()) return;
    if (pattern_.size() == 1)
        find_byte(window);
    else
        find_pairs(window);
}

void WindowHits::find_byte(std::span<const std::uint8_t> window) {
    // memchr for each case of the byte.
    const std::uint8_t* text = window.data();
    const std::size_t end = window.size();
    const auto upper = static_cast<unsigned char>(pattern_[0]);
    const auto lower =
        static_cast<unsigned char>(upper >= 'A' && upper <= 'Z' ? upper + 32 : upper);
    const auto next = [&](unsigned char byte, std::size_t from) -> std::size_t {
        const void* hit = from < end ? std::memchr(text + from, byte, end - from) : nullptr;
        return hit ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(hit) - text) : end;
    };
    std::size_t at_upper = next(upper, 0), at_lower = lower == upper ? end : next(lower, 0);
    while (at_upper < end || at_lower < end) {
        const std::size_t found = std::min(at_upper, at_lower);
        hits_.push_back(static_cast<std::uint32_t>(found));
        if (found == at_upper) at_upper = next(upper, found + 1);
        if (found == at_lower) at_lower = next(lower, found + 1);
    }
}

void WindowHits::find_pairs(std::span<const std::uint8_t> window) {
    // The places where the pattern's rarest byte and the one after it both stand, in either
    // case, sixteen places at a time; each is tried whole. With the blank bit set on both
    // sides a letter matches both its cases (other bytes match one more byte each, which the
    // whole try turns away).
    const std::uint8_t* text = window.data();
    const std::size_t n = window.size(), m = pattern_.size();
    const std::size_t pair = std::min(rare_, m - 2);
    const auto first = static_cast<std::uint8_t>(pattern_[pair] | 0x20);
    const auto second = static_cast<std::uint8_t>(pattern_[pair + 1] | 0x20);
    const std::size_t end = n - m + pair + 1;  // where the pair's first byte can stand
    const auto try_at = [&](std::size_t at) {
        if (holds_pattern_at(text + at - pair))
            hits_.push_back(static_cast<std::uint32_t>(at - pair));
    };
    std::size_t at = pair;
#if defined(__SSE2__)
    const __m128i blank_bit = _mm_set1_epi8(0x20);
    const __m128i firsts = _mm_set1_epi8(static_cast<char>(first));
    const __m128i seconds = _mm_set1_epi8(static_cast<char>(second));
    for (; at + 17 <= n && at < end; at += 16) {
        const auto* here = reinterpret_cast<const __m128i*>(text + at);
        const __m128i x = _mm_or_si128(_mm_loadu_si128(here), blank_bit);
        const __m128i y = _mm_or_si128(
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + at + 1)), blank_bit);
        auto mask = static_cast<unsigned>(_mm_movemask_epi8(
            _mm_and_si128(_mm_cmpeq_epi8(x, firsts), _mm_cmpeq_epi8(y, seconds))));
        for (; mask != 0; mask &= mask - 1) {
            const std::size_t place = at + static_cast<std::size_t>(__builtin_ctz(mask));
            if (place < end) try_at(place);
        }
    }
#endif
    for (; at < end; ++at)
        if ((text[at] | 0x20) == first && (text[at + 1] | 0x20) == second) try_at(at);
}

bool WindowHits::holds_pattern_at(const std::uint8_t* text) const {
    for (std::size_t i = 0; i < pattern_.size(); ++i)
        if (fold_letter(static_cast<char>(text[i])) != pattern_[i]) return false;
    return true;
}
