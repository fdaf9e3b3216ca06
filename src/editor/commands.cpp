/*
 * Carries out the editing commands directly on a grid of fixed-width lines, padded with blanks and
 * without line separators. A typical command changes cells on the cursor's line, redraws, then
 * moves the cursor or hands over to the wrapping and refilling code. The offset text_end bounds
 * word_right and delete_line and gives go_to_text_end its target, so it has to follow changes to
 * the cells.
 */
#include "editor/commands.h"

#include <cstring>

#include "editor/display.h"
#include "editor/full_text.h"
#include "editor/reformat.h"
#include "screen/services.h"

namespace {

// What the last column of the cursor's line will hold once ch is typed.
std::uint8_t last_column_after(const EditorState& s, std::uint8_t ch) {
    const std::uint8_t* cells = s.line(s.cursor_line());
    if (s.cursor_col == s.last_col()) return ch;
    // An insert left of the last column pushes the next-to-last cell into it; overwriting there
    // leaves it alone.
    return s.insert_mode ? cells[s.last_col() - 1] : cells[s.last_col()];
}

// Why typing is refused, if it is: the text is full (the grid's last cell, a full last line
// in insert mode, a character that would fill the last column where the word cannot wrap),
// or an insert would drop the character in the last column of a loaded line.
enum class Refusal { none, text_full, loaded_line };

Refusal typing_refusal(const EditorState& s, std::uint8_t ch) {
    const std::uint8_t* cells = s.line(s.cursor_line());
    if (s.cursor_offset() == s.last_cell()) return Refusal::text_full;
    const bool on_last_line = s.cursor_line() == s.last_line();
    // The insert would push this character into the last column, and below the last line there is
    // no room to wrap the word.
    if (on_last_line && s.insert_mode && cells[s.last_col() - 1] != blank)
        return Refusal::text_full;
    // The shift in type_char has no place for this character and would overwrite it.
    if (s.insert_mode && cells[s.last_col()] != blank) return Refusal::loaded_line;
    // Only a last column going from blank to filled needs a wrap; one already filled can be
    // overwritten even where no line can be added.
    const bool fills_last_column =
        cells[s.last_col()] == blank && last_column_after(s, ch) != blank;
    return fills_last_column && !can_wrap_below(s, s.cursor_line()) ? Refusal::text_full
                                                                    : Refusal::none;
}

}  // namespace

void type_char(EditorState& s, std::uint8_t ch) {
    switch (typing_refusal(s, ch)) {
        case Refusal::text_full:
            refuse_as_full(s);
            return;
        case Refusal::loaded_line:
            ring_bell(s.console);
            return;
        case Refusal::none:
            break;
    }
    std::uint8_t* cells = s.cursor_line_cells();
    if (s.insert_mode && s.cursor_col < s.last_col())
        std::memmove(cells + s.cursor_col + 1, cells + s.cursor_col,
                     static_cast<std::size_t>(s.last_col() - s.cursor_col));
    const int p = s.cursor_offset();
    // A blank typed behind the text counts as text too: at offset 10 with text_end 10, text_end
    // becomes 11.
    if (p >= s.text_end) s.text_end = p + 1;
    cells[s.cursor_col] = ch;
    draw_line(s, s.cursor_row);
    // A loaded line whose last column was filled already keeps it where no line can be added.
    if (cells[s.last_col()] != blank && can_wrap_below(s, s.cursor_line())) wrap_word(s);
    cursor_right(s);
}

bool move_left(EditorState& s) {
    if (s.cursor_offset() == 0) return false;
    cursor_left(s);
    // The last column is reached here only by crossing from column 0, so the cursor then looks for
    // the end of the line above.
    if (s.cursor_col == s.last_col()) end_of_line(s);
    return true;
}

void delete_char(EditorState& s) {
    std::uint8_t* cells = s.cursor_line_cells();
    std::memmove(cells + s.cursor_col, cells + s.cursor_col + 1,
                 static_cast<std::size_t>(s.last_col() - s.cursor_col));
    cells[s.last_col()] = blank;
    draw_line(s, s.cursor_row);
    auto_reformat(s, s.cursor_col + 1, s.cursor_row);
}

void backspace(EditorState& s) {
    // From column 0 this deletes at the end of the line above: its last character if that line is
    // full, otherwise the blank behind its text, after which a refill may join the lines.
    if (move_left(s)) delete_char(s);
}

void enter(EditorState& s) {
    // No line follows the grid's last: going back to its start would let what comes next
    // (a paste) type over the text there.
    if (s.cursor_line() == s.last_line()) {
        refuse_as_full(s);
        return;
    }
    if (s.insert_mode) {
        split_line(s);
        return;
    }
    s.cursor_col = 0;
    cursor_down(s);
}

void tab_forward(EditorState& s) {
    // Stops are four columns apart: column 5 gives 5 - 1 + 4 = 8. On a 68-column line, columns 64
    // to 67 give 68 and act as Enter.
    const int next_stop = s.cursor_col - s.cursor_col % 4 + 4;
    if (next_stop >= s.line_width) {
        enter(s);
    } else if (s.insert_mode) {
        // The blanks are not typed here; next_key hands them out one by one as space keys, so each
        // can wrap or be refused. It is four from any column, not up to the stop.
        s.pending_blanks = 4;
    } else {
        s.cursor_col = next_stop;
    }
}

void tab_back(EditorState& s) {
    if (s.cursor_col >= 4) {
        // Columns 5 to 8 all go to 4, and column 4 goes to 0.
        s.cursor_col = s.cursor_col - (s.cursor_col - 1) % 4 - 1;
        return;
    }
    cursor_up(s);
    s.cursor_col = s.last_col() / 4 * 4;
}

namespace {

bool at_blank(const EditorState& s) {
    return s.grid[s.cursor_offset()] == blank;
}

}  // namespace

void word_left(EditorState& s) {
    // At the first cell cursor_left would jump to the end of the same line, hence this test before
    // each step.
    if (s.cursor_offset() == 0) return;
    cursor_left(s);
    while (at_blank(s)) {
        if (s.cursor_offset() == 0) return;
        cursor_left(s);
    }
    while (!at_blank(s)) {
        if (s.cursor_offset() == 0) return;
        cursor_left(s);
    }
    // The loop stopped on the blank before the word, so one step right lands on its first
    // character.
    cursor_right(s);
}

void word_right(EditorState& s) {
    while (!at_blank(s)) {
        if (s.cursor_offset() == s.text_end) return;
        cursor_right(s);
        // A word ends with its line. This also ends the loop on a full grid, where cursor_right
        // returns to column 0 of the last line and never reaches text_end.
        if (s.cursor_col == 0) break;
    }
    while (at_blank(s) && s.cursor_offset() < s.text_end) cursor_right(s);
}

void delete_word(EditorState& s) {
    std::uint8_t* cells = s.cursor_line_cells();
    int x = s.cursor_col;
    while (x < s.line_width && cells[x] != blank) ++x;
    while (x < s.line_width && cells[x] == blank) ++x;
    // With the cursor on the first letter of "one two", x stops at 4, so four cells go and four
    // blanks enter at the right. On a blank, only the blanks go.
    const int n = x - s.cursor_col;
    std::memmove(cells + s.cursor_col, cells + x, static_cast<std::size_t>(s.line_width - x));
    std::memset(cells + s.line_width - n, blank, static_cast<std::size_t>(n));
    redraw_view(s);
    find_text_end(s);
}

void delete_line(EditorState& s) {
    const int l = s.cursor_line();
    const int line_start = l * s.line_width;
    if (line_start >= s.text_end) return;
    std::memmove(s.line(l), s.line(l + 1),
                 static_cast<std::size_t>((s.line_count - l - 1) * s.line_width));
    std::memset(s.line(s.last_line()), blank, static_cast<std::size_t>(s.line_width));
    s.text_end -= s.line_width;
    if (s.text_end < line_start) find_text_end(s);
    redraw_view(s);
}

void go_to_text_end(EditorState& s) {
    const int page_cells = s.visible_rows * s.line_width;
    s.top_line = s.text_end / page_cells * s.visible_rows;
    if (s.top_line + s.visible_rows > s.line_count) s.top_line = s.line_count - s.visible_rows;
    // A full grid has no cell behind its text, so the cursor stays on the last one.
    if (s.text_end >= s.cell_count()) {
        s.cursor_row = s.visible_rows - 1;
        s.cursor_col = s.last_col();
        return;
    }
    const int r = s.text_end - s.top_line * s.line_width;
    s.cursor_row = r / s.line_width;
    s.cursor_col = r % s.line_width;
}

void toggle_insert(EditorState& s) {
    s.insert_mode = !s.insert_mode;
    set_edit_cursor_shape(s);
}
