#pragma once
// The most frequent names of a field, counted in 8 bytes a message: a 48-bit hash of the
// name (letters of either case alike) and the position where it first appears, sorted.
#include <cstdint>
#include <string_view>
#include <vector>

class NameCounts {
  public:
    void reserve(unsigned messages) { entries_.reserve(messages); }
    void add(std::string_view name, unsigned position);

    struct Top {
        unsigned position;  // the first message that carries the name, for its spelling
        unsigned count;
    };
    /// The most frequent names, most first; equal counts in the order they first appear.
    std::vector<Top> top(std::size_t how_many);

  private:
    std::vector<std::uint64_t> entries_;  // hash << 16 | position
};
