#pragma once
// The most frequent names of a field, counted as they come: for each name (letters of either
// case alike, told apart by a 48-bit hash) where it first appears and how often.
#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <vector>

class NameCounts {
  public:
    /// Names are added in the order of their positions.
    void add(std::string_view name, unsigned position);

    struct Top {
        unsigned position;  // the first message that carries the name, for its spelling
        unsigned count;
    };
    /// The most frequent names, most first; equal counts in the order they first appear.
    std::vector<Top> top(std::size_t how_many) const;

  private:
    std::unordered_map<std::uint64_t, Top> names_;  // by hash
};
