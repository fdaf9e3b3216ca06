/*
 * Scans a whole window of text once for all the patterns and then answers questions about single
 * bodies from the sorted list of hits. The constructor parts the patterns into those of one byte,
 * looked for with memchr, and longer ones, looked for by two neighbouring bytes, with vectors
 * where the processor has them. A pair that matches is only a candidate: hit_end_at compares the
 * whole pattern before a hit is kept. hits_in scans again when the reader's window is another one,
 * and otherwise cuts the body's share out of hits_. The spans it returns point into hits_, so they
 * last until the next scan.
 */
#include "util/window_hits.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "util/text_match.h"

namespace {

/// The place in the pattern of its rarest byte in ordinary text, by the frequency of English
/// letters; blanks and line ends are the commonest, other bytes the rarest.
std::size_t rarest_place(const std::string& pattern) {
    // A byte's index here is its rank, and a byte not listed gets 28, above them all. Letters are
    // listed in upper case, as the folded patterns hold them. For "THE" the ranks are 3, 9 and 2,
    // so the place is 1.
    static constexpr std::string_view common_first = " \rETAOINSHRDLCUMWFGYPBVKJXQZ";
    std::size_t best = 0, best_rank = 0;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const std::size_t found = common_first.find(pattern[i]);
        const std::size_t rank = found == std::string_view::npos ? common_first.size() : found;
        // Only a higher rank replaces the best, so of equally rare bytes the first is taken.
        if (i == 0 || rank > best_rank) {
            best = i;
            best_rank = rank;
        }
    }
    return best;
}

}  // namespace

WindowHits::WindowHits(std::vector<std::string> folded_patterns, std::vector<Next> next)
    : patterns_(std::move(folded_patterns)), next_(std::move(next)) {
    // Patterns given no Next get one that is not ranged, so next_ can be indexed by any pattern's
    // number without a check.
    next_.resize(patterns_.size());
    ranged_ = std::any_of(next_.begin(), next_.end(), [](const Next& n) { return n.ranged; });
    for (std::uint32_t i = 0; i < patterns_.size(); ++i) {
        const std::string& pattern = patterns_[i];
        // One byte makes no pair, and the subtraction of 2 below would wrap round for it.
        if (pattern.size() == 1) {
            bytes_.push_back(i);
            continue;
        }
        // The pair needs a byte after its first, so a rarest byte at the very end moves the pair
        // back by one. In "FOX" the X at 2 is the rarest, min(2, 1) gives place 1, the pair is
        // "ox", and the byte behind the pattern lies 3 - 1 = 2 from the pair.
        const std::size_t place = std::min(rarest_place(pattern), pattern.size() - 2);
        // With the blank bit set on both sides a letter matches both its cases (other bytes
        // match one more byte each, which the whole try turns away).
        pairs_.push_back({i, place, static_cast<std::uint8_t>(pattern[place] | 0x20),
                          static_cast<std::uint8_t>(pattern[place + 1] | 0x20),
                          pattern.size() - place});
    }
}

bool WindowHits::may_hold(const BodyReader& reader, std::span<const std::uint8_t> body) {
    // The body's end as an offset from the window's start, the measure that hits use.
    const auto body_end =
        static_cast<std::size_t>(body.data() - reader.window().data()) + body.size();
    // hits_in goes by where a hit starts, so one may still run out of the body. A hit's end is
    // exclusive and counts the byte that must follow, so a pattern whose following byte lies
    // behind the body does not count.
    for (const Hit& hit : hits_in(reader, body))
        if (hit.end <= body_end) return true;
    return false;
}

// The body must lie within reader.window(), since its offsets come from subtracting the two
// pointers.
std::span<const WindowHits::Hit> WindowHits::hits_in(const BodyReader& reader,
                                                     std::span<const std::uint8_t> body) {
    const auto window = reader.window();
    // Address and size alone do not tell windows apart: a buffer can be filled again with other
    // text of the same length. The start in the file settles it.
    if (window.data() != seen_data_ || window.size() != seen_size_ ||
        reader.window_start() != seen_start_)
        find_hits(reader);
    else if (body.data() == last_body_.data() && body.size() == last_body_.size())
        return last_hits_;
    last_body_ = body;
    const auto start = static_cast<std::uint32_t>(body.data() - window.data());
    const auto end = start + static_cast<std::uint32_t>(body.size());
    const auto by_start = [](const Hit& hit, std::uint32_t at) { return hit.at < at; };
    // The binary search relies on hits_ being sorted by at, which find_hits sees to.
    const auto first = std::lower_bound(hits_.begin(), hits_.end(), start, by_start);
    auto last = first;
    while (last != hits_.end() && last->at < end) ++last;
    // No hits are copied: the span stays good while the window is the same, because hits_ changes
    // only in find_hits.
    last_hits_ = {first, last};
    return last_hits_;
}

// Pairs go first because try_pair puts each hit in its sorted place, while find_byte just appends.
// The sort at the end is therefore needed only when a one-byte pattern shares the list with
// others.
void WindowHits::find_hits(const BodyReader& reader) {
    const auto window = reader.window();
    seen_data_ = window.data();
    seen_size_ = window.size();
    seen_start_ = reader.window_start();
    hits_.clear();
    // last_hits_ pointed into the list just emptied, so the body it belonged to is forgotten too.
    last_body_ = {};
    if (!pairs_.empty() && window.size() >= 2) find_pairs(window);
    for (const std::uint32_t pattern : bytes_) find_byte(window, pattern);
    // Each pattern's hits come in order; those of several are put in order together.
    if (!bytes_.empty() && patterns_.size() > 1)
        std::sort(hits_.begin(), hits_.end(), [](const Hit& a, const Hit& b) {
            // Patterns can start at the same place; their index then decides, which gives a fixed
            // order.
            return a.at != b.at ? a.at < b.at : a.pattern < b.pattern;
        });
}

// Walks two streams of places, one for each case, and takes the nearer each time, so the hits come
// out ascending. Only the stream just used is searched further.
void WindowHits::find_byte(std::span<const std::uint8_t> window, std::uint32_t pattern) {
    // memchr for each case of the byte.
    const std::uint8_t* text = window.data();
    // As a result of next, end also means that there are no more places.
    const std::size_t end = window.size();
    const auto upper = static_cast<unsigned char>(patterns_[pattern][0]);
    const auto lower =
        static_cast<unsigned char>(upper >= 'A' && upper <= 'Z' ? upper + 32 : upper);
    const auto next = [&](unsigned char byte, std::size_t from) -> std::size_t {
        const void* hit = from < end ? std::memchr(text + from, byte, end - from) : nullptr;
        return hit ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(hit) - text) : end;
    };
    // A byte that is not a letter has one case: its second stream starts out exhausted, so no
    // place is found twice.
    std::size_t at_upper = next(upper, 0), at_lower = lower == upper ? end : next(lower, 0);
    while (at_upper < end || at_lower < end) {
        const std::size_t found = std::min(at_upper, at_lower);
        // The byte itself is known to match, but hit_end_at also tests the byte that must follow.
        // Its 0 can only mean no hit, because a pattern is never empty.
        if (const std::size_t hit_end = hit_end_at(window, found, pattern))
            hits_.push_back(
                {static_cast<std::uint32_t>(found), static_cast<std::uint32_t>(hit_end), pattern});
        if (found == at_upper) at_upper = next(upper, found + 1);
        if (found == at_lower) at_lower = next(lower, found + 1);
    }
}

// Each stage goes on from where the one before stopped. With 120 bytes and no following byte to
// test, AVX2 covers places 0 to 95, SSE2 96 to 111, and the plain loop 112 to 118, the last place
// with a byte after it.
void WindowHits::find_pairs(std::span<const std::uint8_t> window) {
    // The places where a pattern's pair of bytes both stand, in either case, many places at
    // a time for all the patterns at once; each is tried whole. What the vectors leave (the
    // window's last bytes, or too many patterns) goes one place at a time.
    std::size_t at = 0;
    // The vector code keeps its constants and masks in arrays of most_vectored entries, so more
    // pairs than that must not reach it.
    if (pairs_.size() <= most_vectored) {
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
        // The AVX2 code is compiled for that instruction set whatever the rest is built for, so
        // the processor is asked at run time.
        if (__builtin_cpu_supports("avx2")) at = find_pairs_avx2(window);
#endif
#if defined(__SSE2__)
        at = find_pairs_sse2(window, at);
#endif
    }
    const std::uint8_t* text = window.data();
    for (; at + 1 < window.size(); ++at) {
        const std::uint8_t first = text[at] | 0x20, second = text[at + 1] | 0x20;
        for (const Pair& pair : pairs_)
            if (first == pair.first && second == pair.second) try_pair(window, pair, at);
    }
}

#if defined(__SSE2__)
std::size_t WindowHits::find_pairs_sse2(std::span<const std::uint8_t> window, std::size_t at) {
    const std::uint8_t* text = window.data();
    const __m128i blank_bit = _mm_set1_epi8(0x20);
    __m128i firsts[most_vectored], seconds[most_vectored];
    const std::size_t count = pairs_.size();
    for (std::size_t i = 0; i < count; ++i) {
        firsts[i] = _mm_set1_epi8(static_cast<char>(pairs_[i].first));
        seconds[i] = _mm_set1_epi8(static_cast<char>(pairs_[i].second));
    }
    // 17 bytes, not 16: the second load starts one byte further on.
    for (; at + 17 <= window.size(); at += 16) {
        const __m128i x =
            _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(text + at)), blank_bit);
        const __m128i y = _mm_or_si128(
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + at + 1)), blank_bit);
        // Bit k of masks[i] says that pair i stands at at + k. any joins the masks, so a block
        // without candidates costs a single test.
        unsigned masks[most_vectored], any = 0;
        for (std::size_t i = 0; i < count; ++i) {
            masks[i] = static_cast<unsigned>(_mm_movemask_epi8(
                _mm_and_si128(_mm_cmpeq_epi8(x, firsts[i]), _mm_cmpeq_epi8(y, seconds[i]))));
            any |= masks[i];
        }
        if (any != 0) try_masks(window, at, masks, any);
    }
    return at;
}
#endif

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
/// count pairs, known when compiled for the one or two patterns of most searches (the
/// masks then stay in registers), or not (0). Ranged: the byte that must follow each pattern
/// is tested in the same step (a pattern without one takes any byte: its own place).
template <std::size_t Count, bool Ranged>
__attribute__((target("avx2"))) std::size_t WindowHits::find_pairs_avx2_of(
    std::span<const std::uint8_t> window) {
    const std::uint8_t* text = window.data();
    const __m256i blank_bit = _mm256_set1_epi8(0x20);
    __m256i firsts[most_vectored], seconds[most_vectored], lows[most_vectored],
        spans[most_vectored];
    std::size_t to_next[most_vectored], reach = 1;
    // With a fixed Count the compiler knows how often the loops run; with 0 the number comes from
    // pairs_.
    const std::size_t count = Count != 0 ? Count : pairs_.size();
    for (std::size_t i = 0; i < count; ++i) {
        firsts[i] = _mm256_set1_epi8(static_cast<char>(pairs_[i].first));
        seconds[i] = _mm256_set1_epi8(static_cast<char>(pairs_[i].second));
        const Next& next = next_[pairs_[i].pattern];
        lows[i] = _mm256_set1_epi8(static_cast<char>(next.low));
        spans[i] = _mm256_set1_epi8(static_cast<char>(next.high - next.low));
        to_next[i] = next.ranged ? pairs_[i].to_next : 0;
        // reach is how far the furthest load starts behind at: 1 for the pair's second byte, more
        // when a following byte lies further on. For "FOX" with one it is 2, so a step needs 34
        // bytes.
        reach = std::max(reach, to_next[i]);
    }
    std::size_t at = 0;
    for (; at + reach + 32 <= window.size(); at += 32) {
        const __m256i x = _mm256_or_si256(
            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(text + at)), blank_bit);
        const __m256i y = _mm256_or_si256(
            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(text + at + 1)), blank_bit);
        unsigned masks[most_vectored], any = 0;
        for (std::size_t i = 0; i < count; ++i) {
            __m256i found =
                _mm256_and_si256(_mm256_cmpeq_epi8(x, firsts[i]), _mm256_cmpeq_epi8(y, seconds[i]));
            if constexpr (Ranged) {
                // next - low, unsigned, at most high - low.
                const __m256i above = _mm256_sub_epi8(
                    _mm256_loadu_si256(reinterpret_cast<const __m256i*>(text + at + to_next[i])),
                    lows[i]);
                // AVX2 compares bytes only as signed, so the smaller of the two being above itself
                // stands for above <= span. For '0' to '9' the span is 9: '5' gives 5 and passes,
                // while '/' wraps round to 255 and fails.
                found = _mm256_and_si256(
                    found, _mm256_cmpeq_epi8(_mm256_min_epu8(above, spans[i]), above));
            }
            masks[i] = static_cast<unsigned>(_mm256_movemask_epi8(found));
            any |= masks[i];
        }
        if (any != 0) try_masks(window, at, masks, any);
    }
    return at;
}

std::size_t WindowHits::find_pairs_avx2(std::span<const std::uint8_t> window) {
    // The number of pairs and the flag make one key: two pairs with a following byte give 2 * 2 +
    // 1 = 5.
    switch (pairs_.size() * 2 + ranged_) {
        case 2:
            return find_pairs_avx2_of<1, false>(window);
        case 3:
            return find_pairs_avx2_of<1, true>(window);
        case 4:
            return find_pairs_avx2_of<2, false>(window);
        case 5:
            return find_pairs_avx2_of<2, true>(window);
        default:
            return ranged_ ? find_pairs_avx2_of<0, true>(window)
                           : find_pairs_avx2_of<0, false>(window);
    }
}
#endif

void WindowHits::try_masks(std::span<const std::uint8_t> window, std::size_t at,
                           const unsigned* masks, unsigned any) {
    // Each turn clears the lowest set bit, so places are tried in ascending order: 0b1010 gives 1,
    // then 3. The loop's test also keeps 0 from __builtin_ctz, which is undefined for it.
    for (; any != 0; any &= any - 1) {
        const auto bit = static_cast<unsigned>(__builtin_ctz(any));
        for (std::size_t i = 0; i < pairs_.size(); ++i)
            if (masks[i] >> bit & 1) try_pair(window, pairs_[i], at + bit);
    }
}

void WindowHits::try_pair(std::span<const std::uint8_t> window, const Pair& pair, std::size_t at) {
    // The pattern would start before the window, and the subtraction would wrap round.
    if (at < pair.place) return;
    const std::size_t start = at - pair.place;
    const std::size_t end = hit_end_at(window, start, pair.pattern);
    if (end == 0) return;
    // The pairs' hits come in the order of their pairs' places: a pattern whose pair lies
    // further in may start before hits already found, by less than its length.
    const Hit hit{static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(end), pair.pattern};
    // The search for the place runs from the back, as a new hit mostly belongs at or near the end.
    // A pair at 12 with place 4 starts at 8 and goes before a hit at 10.
    auto place = hits_.end();
    while (place != hits_.begin() && std::prev(place)->at > hit.at) --place;
    hits_.insert(place, hit);
}

std::size_t WindowHits::hit_end_at(std::span<const std::uint8_t> window, std::size_t at,
                                   std::uint32_t pattern) const {
    const std::string& text = patterns_[pattern];
    const Next& next = next_[pattern];
    // The following byte is part of the hit, so a pattern that needs one is no hit when it ends
    // exactly at the window's end.
    const std::size_t end = at + text.size() + (next.ranged ? 1 : 0);
    if (end > window.size()) return 0;
    // Only the window's bytes are folded here; the patterns must come folded already or they would
    // not match.
    for (std::size_t i = 0; i < text.size(); ++i)
        if (fold_letter(static_cast<char>(window[at + i])) != text[i]) return 0;
    if (next.ranged && (window[end - 1] < next.low || window[end - 1] > next.high)) return 0;
    return end;
}
