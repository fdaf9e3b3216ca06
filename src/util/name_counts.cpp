#include "util/name_counts.h"

#include <algorithm>

#include "util/text_match.h"

namespace {

/// FNV-1a of the folded name, cut to 48 bits.
std::uint64_t name_hash(std::string_view name) {
    std::uint64_t hash = 14695981039346656037ULL;
    for (char c : name) {
        hash ^= static_cast<unsigned char>(fold_letter(c));
        hash *= 1099511628211ULL;
    }
    return hash & 0xFFFFFFFFFFFFULL;
}

}  // namespace

void NameCounts::add(std::string_view name, unsigned position) {
    entries_.push_back(name_hash(name) << 16 | (position & 0xFFFF));
}

std::vector<NameCounts::Top> NameCounts::top(std::size_t how_many) {
    std::sort(entries_.begin(), entries_.end());
    std::vector<Top> groups;
    for (std::size_t i = 0; i < entries_.size();) {
        std::size_t j = i;
        while (j < entries_.size() && entries_[j] >> 16 == entries_[i] >> 16) ++j;
        // Sorted by hash, then position: the group's first entry is where the name first appears.
        groups.push_back(
            {static_cast<unsigned>(entries_[i] & 0xFFFF), static_cast<unsigned>(j - i)});
        i = j;
    }
    const std::size_t kept = std::min(how_many, groups.size());
    std::partial_sort(groups.begin(), groups.begin() + static_cast<std::ptrdiff_t>(kept),
                      groups.end(), [](const Top& a, const Top& b) {
                          return a.count != b.count ? a.count > b.count : a.position < b.position;
                      });
    groups.resize(kept);
    return groups;
}
