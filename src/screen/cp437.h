#pragma once
// Code page 437, the character set of the PC text screen, as Unicode: how a cell's byte is
// shown in a terminal, and which byte a typed character stands for.
#include <array>
#include <cstdint>
#include <optional>
#include <string>

/// The glyph of every byte. Bytes 0x01-0x1F and 0x7F are shown as the PC showed them
/// (smileys, suits, arrows, the house), never as control characters; 0x00 is a blank.
extern const std::array<char32_t, 256> cp437_glyphs;

inline char32_t cp437_glyph(std::uint8_t byte) {
    return cp437_glyphs[byte];
}

/// Appends a character of the glyph table (all below U+10000) in UTF-8.
void append_utf8(std::string& out, char32_t c);

/// The byte from 128 to 255 whose glyph is the typed character, if there is one. Characters
/// whose glyph lives below 128 give nothing: typing an arrow must not become a control key.
std::optional<std::uint8_t> cp437_byte_for(char32_t typed);

/// The capital of a letter: A-Z for a-z, and the code page 437 capital of a letter of the
/// upper half where the code page has one (é É, ü Ü, ñ Ñ, σ Σ ...); any other byte unchanged.
std::uint8_t cp437_upper(std::uint8_t byte);

/// Appends a character of the Basic Multilingual Plane (every glyph is one) in UTF-8.
void append_utf8(std::string& out, char32_t c);
