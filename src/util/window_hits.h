#pragma once
// Where a few literal patterns occur in the window of the text file that search reads its
// bodies from, found once for each window with one scan over all of it for all of them: a
// body with no occurrence inside it cannot have a matching line (each line is a piece of its
// stored bytes), so most bodies are passed over without being looked at one by one.
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "msgbase/body_reader.h"

class WindowHits {
  public:
    /// One place where a pattern occurs: offsets from the window's start, the end just behind.
    struct Hit {
        std::uint32_t at, end;
        std::uint32_t pattern;  // its index among the patterns
    };
    /// A byte that must follow a pattern, within [low, high] (as stored, not folded).
    struct Next {
        bool ranged = false;
        std::uint8_t low = 0, high = 0xFF;
    };
    /// patterns: folded, none empty; next: for each pattern (or none), the byte that must
    /// follow it, which is then part of its hit.
    explicit WindowHits(std::vector<std::string> folded_patterns, std::vector<Next> next = {});
    /// False when the body, just served by reader, holds no occurrence of any pattern.
    bool may_hold(const BodyReader& reader, std::span<const std::uint8_t> body);
    /// The occurrences that start inside the body, just served by reader, ascending; those
    /// whose end is past the body's are not wholly inside it (the body's own start is
    /// body.data() - window.data()).
    std::span<const Hit> hits_in(const BodyReader& reader, std::span<const std::uint8_t> body);
    std::size_t patterns() const { return patterns_.size(); }

  private:
    /// A pattern of two bytes or more, found by a pair of its bytes: the rarest and the next.
    struct Pair {
        std::uint32_t pattern;
        std::size_t place;  // of the pair in the pattern
        std::uint8_t first, second;
        std::size_t to_next;  // from the pair to the byte that must follow the pattern
    };
    void find_hits(const BodyReader& reader);
    void find_byte(std::span<const std::uint8_t> window, std::uint32_t pattern);
    void find_pairs(std::span<const std::uint8_t> window);
    /// From at, as far as whole vectors reach: where they stop.
    std::size_t find_pairs_sse2(std::span<const std::uint8_t> window, std::size_t at);
    std::size_t find_pairs_avx2(std::span<const std::uint8_t> window);
    template <std::size_t Count, bool Ranged>
    std::size_t find_pairs_avx2_of(std::span<const std::uint8_t> window);
    /// The pairs found at at + each bit of masks[i] (for the pair i); any: all the bits.
    void try_masks(std::span<const std::uint8_t> window, std::size_t at, const unsigned* masks,
                   unsigned any);
    static constexpr std::size_t most_vectored = 8;  // pairs tested side by side
    void try_pair(std::span<const std::uint8_t> window, const Pair& pair, std::size_t at);
    /// Where the pattern's hit at `at` ends, or 0 when it is not there (or its next byte).
    std::size_t hit_end_at(std::span<const std::uint8_t> window, std::size_t at,
                           std::uint32_t pattern) const;
    std::vector<std::string> patterns_;
    std::vector<Next> next_;  // by pattern
    bool ranged_ = false;     // whether any pattern has a next byte
    std::vector<Pair> pairs_;
    std::vector<std::uint32_t> bytes_;         // the patterns of one byte
    std::vector<Hit> hits_;                    // sorted by where they start
    std::span<const std::uint8_t> last_body_;  // the body last asked about, and its hits
    std::span<const Hit> last_hits_;
    const std::uint8_t* seen_data_ = nullptr;
    std::size_t seen_size_ = 0;
    off_t seen_start_ = -1;
};
