#include "editor/reformat.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "editor/display.h"
#include "editor/full_text.h"
#include "screen/services.h"

namespace {

/// Length of the first word of the row's line; a character in the last column never counts.
int first_word_length(const EditorState& s, int row) {
    const std::uint8_t* cells = s.line(s.top_line + row);
    int x = 0;
    while (x < s.last_col() && cells[x] == blank) ++x;
    int length = 0;
    for (; x < s.last_col() && cells[x] != blank; ++x) ++length;
    return length;
}

/// Blanks at the end of the row's line; line_width for an empty line.
int trailing_blanks(const EditorState& s, int row) {
    const std::uint8_t* cells = s.line(s.top_line + row);
    int count = 0;
    for (int x = s.last_col(); x >= 0 && cells[x] == blank; --x) ++count;
    return count;
}

}  // namespace

bool line_is_blank(const EditorState& s, int number) {
    const std::uint8_t* cells = s.line(number - 1);
    return std::all_of(cells, cells + s.line_width, [](std::uint8_t c) { return c == blank; });
}

bool can_wrap_below(const EditorState& s, int l) {
    return l + 1 < s.line_count && line_is_blank(s, s.line_count);
}

namespace {

// Lines l + 1 onwards move down one line (the last line, blank, drops out); the cells of
// line l from column x on start the new line l + 1.
void insert_line_at(EditorState& s, int l, int x) {
    std::uint8_t* cells = s.line(l);
    std::memmove(s.line(l + 2), s.line(l + 1),
                 static_cast<std::size_t>((s.line_count - l - 2) * s.line_width));
    std::uint8_t* next = s.line(l + 1);
    std::memcpy(next, cells + x, static_cast<std::size_t>(s.line_width - x));
    std::memset(next + s.line_width - x, blank, static_cast<std::size_t>(x));
    std::memset(cells + x, blank, static_cast<std::size_t>(s.line_width - x));
}

}  // namespace

bool split_line(EditorState& s) {
    const int l = s.cursor_line();
    const bool inserts = l + 2 < s.line_count;
    if (inserts && !line_is_blank(s, s.line_count)) {
        refuse_as_full(s);  // the last line's text would be pushed off the grid
        return false;
    }
    if (inserts) insert_line_at(s, l, s.cursor_col);
    s.cursor_col = 0;
    cursor_down(s);
    const int new_line = s.cursor_line();
    if (inserts && new_line + 2 < s.line_count && s.cursor_offset() < s.text_end &&
        s.text_end + s.line_width <= s.cell_count())
        s.text_end += s.line_width;
    auto_reformat(s, 0, s.cursor_row);
    redraw_view(s);
    return true;
}

namespace {

// The first column of the word that ends in the last column, looked for on the line alone.
// A word that fills the whole line is broken before its last character.
int start_of_last_word(const EditorState& s) {
    const std::uint8_t* cells = s.line(s.cursor_line());
    int x = s.last_col();
    while (x > 0 && cells[x - 1] != blank) --x;
    return x == 0 ? s.last_col() : x;
}

// The split of the line before the grid's last inserts nothing, so that a word reaching its
// last column goes down into the last line, blank, without pushing anything off the grid.
void move_word_to_last_line(EditorState& s) {
    const int moved = s.line_width - s.cursor_col;
    insert_line_at(s, s.cursor_line(), s.cursor_col);
    s.cursor_col = 0;
    cursor_down(s);
    s.text_end = std::max(s.text_end, s.cursor_offset() + moved);
    redraw_view(s);
}

}  // namespace

void wrap_word(EditorState& s) {
    const int typed_col = s.cursor_col;
    const int start = start_of_last_word(s);
    s.cursor_col = start;
    if (s.cursor_line() + 2 == s.line_count) {
        move_word_to_last_line(s);
    } else {
        split_line(s);
    }
    if (typed_col >= start) {
        s.cursor_col = typed_col - start;
    } else {
        cursor_up(s);
        s.cursor_col = typed_col;
    }
}

void auto_reformat(EditorState& s, int start_col, int row) {
    if (scroll_lock_on(s.console)) return;
    if (s.top_line + row >= s.last_line()) return;
    const int next_word = first_word_length(s, row + 1);
    if (next_word == 0) return;
    if (trailing_blanks(s, row) > next_word) reformat_paragraph(s, start_col, row);
}

void remove_lines(EditorState& s) {
    const int first = s.paragraph_first - 1;  // line indexes
    const int after = s.paragraph_last;
    const int removed = (after - first) * s.line_width;
    std::memmove(s.line(first), s.line(after),
                 static_cast<std::size_t>((s.line_count - after) * s.line_width));
    std::memset(s.grid + s.cell_count() - removed, blank, static_cast<std::size_t>(removed));
    s.text_end = std::max(0, s.text_end - removed);
    s.paragraph_first = 0;
    s.paragraph_last = 0;
    redraw_view(s);
}
