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
