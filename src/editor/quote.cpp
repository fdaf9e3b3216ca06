#include "editor/quote.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "editor/display.h"
#include "screen/services.h"

namespace {

constexpr std::string_view quote_mark = "> ";

std::string_view without_trailing_blanks(std::string_view text) {
    const std::size_t end = text.find_last_not_of(' ');
    return end == std::string_view::npos ? std::string_view{} : text.substr(0, end + 1);
}

/// One line of the text as quoted lines of at most `usable` characters.
void quote_line(std::string_view line, int usable, std::vector<std::string>& out) {
    const std::size_t room = static_cast<std::size_t>(usable) - quote_mark.size();
    do {
        std::size_t cut = line.size();
        if (cut > room) {
            // At the last blank that leaves a word whole, else where the line is full.
            const std::size_t blank_at = line.substr(0, room + 1).find_last_of(' ');
            cut = blank_at == std::string_view::npos || blank_at == 0 ? room : blank_at;
        }
        out.push_back(std::string(quote_mark) +
                      std::string(without_trailing_blanks(line.substr(0, cut))));
        line = line.substr(cut);
        line.remove_prefix(std::min(line.find_first_not_of(' '), line.size()));
    } while (!line.empty());
}

int last_text_line(const EditorState& s) {
    for (int l = s.last_line(); l >= 0; --l) {
        const std::uint8_t* cells = s.line(l);
        if (std::any_of(cells, cells + s.line_width, [](std::uint8_t c) { return c != blank; }))
            return l;
    }
    return -1;
}

/// The cursor to column 0 of grid line l, the view moved as little as needed.
void move_cursor_to_line(EditorState& s, int l) {
    if (l < s.top_line) {
        s.top_line = l;
    } else if (l >= s.top_line + s.visible_rows) {
        s.top_line = l - s.visible_rows + 1;
    }
    s.cursor_row = l - s.top_line;
    s.cursor_col = 0;
}

}  // namespace

std::vector<std::string> quoted_lines(std::span<const std::string> text, int usable) {
    std::vector<std::string> out;
    std::size_t kept = 0;  // lines up to the last non-blank one
    for (const std::string& line : text) {
        const std::string_view content = without_trailing_blanks(line);
        if (content.empty()) {
            out.emplace_back();
        } else {
            quote_line(content, usable, out);
            kept = out.size();
        }
    }
    out.resize(kept);
    return out;
}

void insert_quote(EditorState& s) {
    const std::vector<std::string> lines = quoted_lines(s.quote_source, s.line_width - 1);
    if (lines.empty()) return;
    const int at = s.cursor_line();
    const int last_text = last_text_line(s);
    // Only blank lines at the grid's end may be pushed off it.
    const int room = at <= last_text ? s.last_line() - last_text : s.line_count - at;
    if (room <= 0) {
        ring_bell(s.console);
        return;
    }
    const int count = std::min(room, static_cast<int>(lines.size()));
    std::memmove(s.line(at + count), s.line(at),
                 static_cast<std::size_t>((s.line_count - at - count) * s.line_width));
    for (int i = 0; i < count; ++i) {
        std::uint8_t* cells = s.line(at + i);
        std::memset(cells, blank, static_cast<std::size_t>(s.line_width));
        std::memcpy(cells, lines[static_cast<std::size_t>(i)].data(),
                    lines[static_cast<std::size_t>(i)].size());
    }
    find_text_end(s);
    move_cursor_to_line(s, std::min(at + count, s.last_line()));
    redraw_view(s);
}
