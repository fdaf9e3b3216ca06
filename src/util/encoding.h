#pragma once
// The base's texts are code page 437 bytes; the shell speaks UTF-8. Both directions go
// through the screen's own table, so a text reads here as it does on the screen.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

/// Appends the UTF-8 of each byte's screen glyph: control bytes (0-31, 127) become their
/// glyphs, never controls, and NUL becomes a blank.
void append_cp437_as_utf8(std::string& out, std::string_view bytes);
/// The same into memory at to, which has room for 3 x bytes.size() + 1; returns the end.
char* put_cp437_as_utf8(char* to, std::string_view bytes);
std::string cp437_to_utf8(std::string_view bytes);
/// How many of the first bytes are printable ASCII (0x20 to 0x7E), their own glyphs.
std::size_t printable_ascii_prefix(std::string_view bytes);

/// The byte whose glyph is the character: ASCII as itself, then the upper half (with the
/// look-alikes a keyboard may send), then the glyphs of the control positions.
std::optional<std::uint8_t> cp437_byte_of(char32_t character);

struct Utf8Failure {
    std::size_t at = 0;     // byte offset of the character in the input
    bool not_utf8 = false;  // the bytes there are no UTF-8 (else: no code page 437 form)
};
/// The code page 437 bytes of a UTF-8 text; nullopt, with where and why in failure, for
/// the first character that is no UTF-8 or has no byte.
std::optional<std::string> utf8_to_cp437(std::string_view utf8, Utf8Failure& failure);
/// The characters in the first `bytes` bytes of a UTF-8 text (bytes that continue none
/// count each), for a place told in characters, not bytes.
std::size_t utf8_characters_in(std::string_view utf8, std::size_t bytes);
