#pragma once
// A message's text as lines, laid out exactly as the editor loads it into the grid.
#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "msgbase/body.h"

/// The number of lines up to the last that holds anything but blanks (0 for an empty text).
int shown_line_count(const TextGrid& grid);
/// Line i (from 0) of the grid without its trailing blanks; NUL cells count as blanks, as
/// the screen shows them.
std::string_view shown_line(const TextGrid& grid, int line);

/// The same lines taken straight from the stored bytes, without filling a grid: each a view
/// of the body's bytes (valid while they are), up to the last that holds anything but blanks.
struct BodyLines {
    std::array<std::string_view, grid_lines> lines;
    int count = 0;
    const std::string_view* begin() const { return lines.data(); }
    const std::string_view* end() const { return lines.data() + count; }
};
/// stored: the body's bytes as read; whole: all of its length was there (a body that the end
/// of the text file cut short shows only what arrived up to its first NUL, as when loaded).
BodyLines body_lines(std::span<const std::uint8_t> stored, bool whole);
