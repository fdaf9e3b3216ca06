#include "util/window_hits.h"

#include <algorithm>
#include <cstring>
#include <string_view>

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
    const auto window = reader.window();
    if (window.data() != seen_data_ || window.size() != seen_size_ ||
        reader.window_start() != seen_start_)
        find_hits(reader);
    const auto start = static_cast<std::uint32_t>(body.data() - window.data());
    const auto it = std::lower_bound(hits_.begin(), hits_.end(), start);
    return it != hits_.end() && *it + pattern_.size() <= start + body.size();
}

void WindowHits::find_hits(const BodyReader& reader) {
    const auto window = reader.window();
    seen_data_ = window.data();
    seen_size_ = window.size();
    seen_start_ = reader.window_start();
    folded_.resize(window.size());
    fold_into(window.data(), window.size(), folded_.data());
    hits_.clear();
    const std::size_t m = pattern_.size();
    if (folded_.size() < m) return;
    // memchr for the pattern's rarest byte runs far faster than a general substring search;
    // each place it stops is tried whole.
    const auto* text = folded_.data();
    const std::size_t end = folded_.size() - m + rare_ + 1;  // where the rare byte can lie
    const auto rare = static_cast<unsigned char>(pattern_[rare_]);
    for (std::size_t at = rare_; at < end;) {
        const void* hit = std::memchr(text + at, rare, end - at);
        if (!hit) break;
        const auto found = static_cast<std::size_t>(static_cast<const std::uint8_t*>(hit) - text);
        if (std::memcmp(text + found - rare_, pattern_.data(), m) == 0)
            hits_.push_back(static_cast<std::uint32_t>(found - rare_));
        at = found + 1;
    }
}
