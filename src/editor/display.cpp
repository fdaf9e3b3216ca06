/*
 * Maps the grid to the window and keeps the cursor, given as a row of the view and a column,
 * inside both. Vertical moves change the row until it reaches an edge, then shift top_line and
 * scroll the window. Horizontal moves build on these to cross line ends, and the grid's text is
 * only read, except by find_text_end.
 */
#include "editor/display.h"

#include <span>

#include "screen/window.h"

void draw_line(EditorState& s, int row) {
    const std::uint8_t* cells = s.line(s.top_line + row);
    for (int x = 0; x < s.line_width; ++x) s.row_buffer[x] = Cell{cells[x], s.window.interior_attr};
    const int screen_row = s.window.top + 1 + row;
    s.console.restore_rect(s.window.left + 1, screen_row, s.window.left + s.line_width, screen_row,
                           std::span<const Cell>(s.row_buffer.data(), s.line_width));
}

void redraw_view(EditorState& s) {
    for (int row = 0; row < s.visible_rows; ++row) draw_line(s, row);
}

bool cursor_down(EditorState& s) {
    if (s.cursor_row < s.visible_rows - 1) {
        ++s.cursor_row;
        return true;
    }
    if (s.top_line + s.visible_rows < s.line_count) {
        ++s.top_line;
        // The scroll moves the rows already shown, so only the one that came into view needs
        // drawing, after top_line has changed.
        scroll_window(s.console, &s.window, key::up);
        draw_line(s, s.visible_rows - 1);
        return true;
    }
    return false;
}

void cursor_up(EditorState& s) {
    if (s.cursor_row > 0) {
        --s.cursor_row;
    } else if (s.top_line > 0) {
        --s.top_line;
        scroll_window(s.console, &s.window, key::down);
        draw_line(s, 0);
    }
}

void cursor_right(EditorState& s) {
    if (++s.cursor_col < s.line_width) return;
    // On the last line this fails, and the cursor returns to column 0 of that same line; callers
    // that must not go back check first.
    cursor_down(s);
    s.cursor_col = 0;
}

void cursor_left(EditorState& s) {
    if (s.cursor_col > 0) {
        --s.cursor_col;
        return;
    }
    s.cursor_col = s.last_col();
    cursor_up(s);
}

void end_of_line(EditorState& s) {
    const std::uint8_t* cells = s.cursor_line_cells();
    int x = s.last_col();
    while (x > 0 && cells[x] == blank) --x;
    if (cells[x] == blank) {
        s.cursor_col = 0;
    } else {
        // A line filled to its last column has no cell behind its text, so the cursor stays on the
        // last character.
        s.cursor_col = x < s.last_col() ? x + 1 : x;
    }
}

void find_text_end(EditorState& s) {
    int p = s.last_cell();
    // NULs in front of the last character stay as they are. The loop leaves cell 0 to the lines
    // below it, so an empty grid gives text_end 0.
    while (p > 0 && (s.grid[p] == blank || s.grid[p] == 0)) {
        s.grid[p] = blank;
        --p;
    }
    if (s.grid[p] == 0) s.grid[p] = blank;
    s.text_end = s.grid[p] == blank ? p : p + 1;
}

void set_edit_cursor_shape(EditorState& s) {
    CursorScanLines lines = s.console.cursor_scan_lines();
    const int height = s.insert_mode ? 3 : 1;
    // With end at 13, insert mode starts at 10 and overwrite mode at 12; a very short cursor
    // starts at 0.
    const int start = lines.end > height ? lines.end - height : 0;
    lines.start = static_cast<std::uint8_t>(start & 0x1F);  // bit 5 clear: the cursor shows
    s.console.set_cursor_scan_lines(lines);
}

void place_hardware_cursor(EditorState& s) {
    s.console.move_cursor(s.window.left + 1 + s.cursor_col, s.window.top + 1 + s.cursor_row);
}
