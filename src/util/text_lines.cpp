#include "util/text_lines.h"

namespace {

bool is_blank(std::uint8_t cell) {
    return cell == 0x20 || cell == 0x00;
}

}  // namespace

std::string_view shown_line(const TextGrid& grid, int line) {
    const auto* start = reinterpret_cast<const char*>(grid.cells.data()) + line * grid_width;
    std::size_t length = grid_width;
    while (length > 0 && is_blank(static_cast<std::uint8_t>(start[length - 1]))) --length;
    return {start, length};
}

int shown_line_count(const TextGrid& grid) {
    int count = grid_lines;
    while (count > 0 && shown_line(grid, count - 1).empty()) --count;
    return count;
}
