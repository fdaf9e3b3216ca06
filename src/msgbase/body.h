#pragma once
// The one text area of the system: 30 lines of 68 cells, line after line with no gap, and
// the conversions between it and the stored body form.
#include <array>
#include <cstddef>
#include <cstdint>

constexpr int grid_lines = 30;
constexpr int grid_width = 68;
constexpr std::size_t grid_size = grid_lines * grid_width;  // 2,040

struct TextGrid {
    // One byte more than the grid, for the NUL that pack_body may write behind a full grid.
    std::array<std::uint8_t, grid_size + 1> cells{};
    TextGrid() { clear(); }
    void clear() { cells.fill(0x20); }
    std::uint8_t* data() { return cells.data(); }
};

constexpr std::uint8_t body_line_end = 0x0D;  // CR alone ends a stored line

/// Fills the grid from a stored body: a CR ends a line, a line of 68 characters ends by
/// itself, every other byte is kept as it is; bytes after the 30th line are ignored.
void load_body(TextGrid& grid, const std::uint8_t* body, std::size_t length);

/// How much of a body's length bytes to load: all of a whole body; of one that the end of
/// the text file cut short (whole false), what arrived up to its first NUL, so that it shows
/// nothing that is not there.
std::size_t loadable_body_length(const std::uint8_t* body, std::size_t length, bool whole);

/// Turns the grid into the stored body form in place and writes a NUL behind it; returns
/// the packed length (0 for an all-blank grid, at most 2,040). The grid no longer holds
/// lines afterwards.
std::size_t pack_body(TextGrid& grid);
