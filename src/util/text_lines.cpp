/*
 * Splits a stored message body into lines without copying: each line is a view into the caller's
 * bytes, ended by a CR or by the grid's width, with its trailing blanks and NULs left out.
 */
#include "util/text_lines.h"

#include <algorithm>
#include <cstring>

namespace {

bool is_blank(std::uint8_t cell) {
    return cell == 0x20 || cell == 0x00;
}

}  // namespace

BodyLines body_lines(std::span<const std::uint8_t> stored, bool whole) {
    BodyLines body;
    const auto* at = reinterpret_cast<const char*>(stored.data());
    std::size_t left = loadable_body_length(stored.data(), stored.size(), whole);
    for (int line = 0; line < grid_lines && left > 0; ++line) {
        // A CR ends a line; 68 characters end it by themselves, a CR behind them starting
        // the next (empty) line.
        const std::size_t room = std::min<std::size_t>(left, grid_width);
        const auto* end = static_cast<const char*>(std::memchr(at, body_line_end, room));
        const std::size_t length = end ? static_cast<std::size_t>(end - at) : room;
        std::size_t shown = length;
        while (shown > 0 && is_blank(static_cast<std::uint8_t>(at[shown - 1]))) --shown;
        body.lines[static_cast<std::size_t>(line)] = {at, shown};
        // Empty lines count only when text follows: "AB", CR, CR, "C" gives 3 lines, but "AB", CR,
        // CR gives 1.
        if (shown > 0) body.count = line + 1;
        const std::size_t taken = end ? length + 1 : length;
        at += taken;
        left -= taken;
    }
    return body;
}
