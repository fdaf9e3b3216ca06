#pragma once
// Case-insensitive matching of code page 437 texts, letters folded as Find folds them: only
// a to z and A to Z are one letter; every other byte matches only itself.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

inline char fold_letter(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

std::string folded(std::string_view text);

/// Finds a pattern in short texts (header fields, lines) with letters folded, without copying
/// them: Boyer-Moore-Horspool over the raw bytes through folding tables.
class FoldedFinder {
  public:
    explicit FoldedFinder(std::string_view pattern);
    /// True when text holds the pattern (an empty pattern is everywhere).
    bool found_in(std::string_view text) const;
    /// False only when no text within bytes can hold the pattern: its first two bytes (letters
    /// of either case) stand nowhere in them, looked for sixteen places at a time.
    bool may_be_within(std::string_view bytes) const;
    const std::string& pattern() const { return pattern_; }

  private:
    std::string pattern_;  // folded
    std::array<std::uint8_t, 256> fold_{};
    std::array<std::size_t, 256> skip_{};  // by the raw byte under the pattern's last place
};

/// A text from the command line (UTF-8) as code page 437 bytes; a UsageError naming the
/// option when a character has no code page 437 form.
std::string cp437_argument(const std::string& utf8, const std::string& option);
