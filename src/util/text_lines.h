#pragma once
// A message's text as lines, laid out exactly as the editor loads it into the grid.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "msgbase/body.h"

/// A body's lines taken straight from its stored bytes, as loading it into the grid lays
/// them out, without filling a grid: each a view of the body's bytes (valid while they are)
/// without its trailing blanks (NULs count as blanks, as the screen shows them), up to the
/// last line that holds anything but blanks.
struct BodyLines {
    std::array<std::string_view, grid_lines> lines;
    int count = 0;
    const std::string_view* begin() const { return lines.data(); }
    const std::string_view* end() const { return lines.data() + count; }
};
/// stored: the body's bytes as read; whole: all of its length was there (a body that the end
/// of the text file cut short shows only what arrived up to its first NUL, as when loaded).
BodyLines body_lines(std::span<const std::uint8_t> stored, bool whole);

/// Where a line of lines starts and ends, as offsets from base (the start of the bytes the
/// body lies in).
inline std::size_t line_start_in(const BodyLines& lines, int line, const std::uint8_t* base) {
    return static_cast<std::size_t>(
        reinterpret_cast<const std::uint8_t*>(lines.lines[static_cast<std::size_t>(line)].data()) -
        base);
}
inline std::size_t line_end_in(const BodyLines& lines, int line, const std::uint8_t* base) {
    return line_start_in(lines, line, base) + lines.lines[static_cast<std::size_t>(line)].size();
}
