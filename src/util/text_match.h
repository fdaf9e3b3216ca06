#pragma once
// Case-insensitive matching of code page 437 texts, letters folded as Find folds them: only
// a to z and A to Z are one letter; every other byte matches only itself.
#include <string>
#include <string_view>

inline char fold_letter(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

std::string folded(std::string_view text);
/// True when text holds pattern, which is already folded (an empty pattern is everywhere).
bool contains_folded(std::string_view text, std::string_view folded_pattern);

/// A text from the command line (UTF-8) as code page 437 bytes; a UsageError naming the
/// option when a character has no code page 437 form.
std::string cp437_argument(const std::string& utf8, const std::string& option);
