#pragma once
// Where a literal pattern occurs in the window of the text file that search reads its bodies
// from, found once for each window with one scan over all of it: a body with no
// occurrence inside it cannot have a matching line (each line is a piece of its stored
// bytes), so most bodies are passed over without being looked at one by one.
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "msgbase/body_reader.h"

class WindowHits {
  public:
    /// pattern: folded, not empty.
    explicit WindowHits(const std::string& folded_pattern);
    /// False when the body, just served by reader, holds no occurrence of the pattern.
    bool may_hold(const BodyReader& reader, std::span<const std::uint8_t> body);
    /// Where the pattern occurs wholly inside the body, just served by reader: offsets from
    /// the window's start, ascending (the body's own start is body.data() - window.data()).
    std::span<const std::uint32_t> hits_in(const BodyReader& reader,
                                           std::span<const std::uint8_t> body);
    std::size_t pattern_size() const { return pattern_.size(); }

  private:
    void find_hits(const BodyReader& reader);
    void find_byte(std::span<const std::uint8_t> window);
    void find_pairs(std::span<const std::uint8_t> window);
    bool holds_pattern_at(const std::uint8_t* text) const;
    std::string pattern_;
    std::size_t rare_;                 // the place in the pattern of its rarest byte
    std::vector<std::uint32_t> hits_;  // sorted offsets within the window
    const std::uint8_t* seen_data_ = nullptr;
    std::size_t seen_size_ = 0;
    off_t seen_start_ = -1;
};
