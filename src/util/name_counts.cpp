/*
 * Tallies names under a hash as they come in, and ranks a copy of the tallies on request, so
 * adding can go on after a call to top.
 */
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
    // An entry already there is left alone, so it keeps the position of its first add.
    const auto entry = names_.try_emplace(name_hash(name), Top{position, 0}).first;
    ++entry->second.count;
}

std::vector<NameCounts::Top> NameCounts::top(std::size_t how_many) const {
    std::vector<Top> groups;
    groups.reserve(names_.size());
    for (const auto& [hash, group] : names_) groups.push_back(group);
    const std::size_t kept = std::min(how_many, groups.size());
    // Counts 3, 5, 5 at positions 1, 4, 2 with how_many 2 give positions 2, 4.
    std::partial_sort(groups.begin(), groups.begin() + static_cast<std::ptrdiff_t>(kept),
                      groups.end(), [](const Top& a, const Top& b) {
                          return a.count != b.count ? a.count > b.count : a.position < b.position;
                      });
    groups.resize(kept);
    return groups;
}
