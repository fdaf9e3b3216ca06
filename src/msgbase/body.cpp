#include "msgbase/body.h"

#include <cstring>

namespace {

constexpr std::uint8_t blank = 0x20;

}  // namespace

void load_body(TextGrid& grid, const std::uint8_t* body, std::size_t length) {
    grid.clear();
    std::size_t taken = 0;
    for (int line = 0; line < grid_lines && taken < length; ++line) {
        std::uint8_t* cell = grid.data() + line * grid_width;
        for (int column = 0; column < grid_width && taken < length; ++column) {
            std::uint8_t byte = body[taken++];
            if (byte == body_line_end) break;
            cell[column] = byte;
        }
    }
}

std::size_t loadable_body_length(const std::uint8_t* body, std::size_t length, bool whole) {
    return whole ? length : strnlen(reinterpret_cast<const char*>(body), length);
}

std::size_t pack_body(TextGrid& grid) {
    std::uint8_t* cells = grid.data();
    std::size_t write = 0;
    std::size_t text_end = 0;  // just behind the last non-blank character of any line
    for (std::size_t read = 0; read < grid_size; read += grid_width) {
        std::size_t used = grid_width;  // up to the line's last non-blank
        while (used > 0 && cells[read + used - 1] == blank) --used;
        // Writing never overtakes reading, so the move is safe in place.
        std::memmove(cells + write, cells + read, used);
        if (used > 0) text_end = write + used;
        write += used;
        // A line that ends in blanks gets its CR. A full line never does, wherever it was
        // written: loading ends a line of 68 by itself, and a CR behind it would come back
        // as an extra empty line (and push the 30th line out of the grid).
        if (used < grid_width) cells[write++] = body_line_end;
    }
    cells[text_end] = 0;
    return text_end;
}
