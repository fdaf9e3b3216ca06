#pragma once
// One UTF-8 character read, for the texts that come from outside (arguments, mail, names).
#include <cstddef>
#include <optional>
#include <string_view>

/// Decodes one UTF-8 character at text[at]; its length in used, or nullopt (a bad lead or
/// following byte, a cut-off, overlong or surrogate form, past U+10FFFF).
std::optional<char32_t> decode_utf8(std::string_view text, std::size_t at, std::size_t& used);
