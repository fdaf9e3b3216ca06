/*
 * Keeps the screen as an array of cells that drawing calls change in memory; the platform sees
 * them only when present runs, which each wait does first. Text passes from put_string through
 * put_char, which acts on four control codes and hands the rest to put_glyph; that writes a cell
 * and advances the cursor, wrapping and scrolling inside the text window. The cursor is held in
 * screen coordinates, while move_cursor, cursor_x and cursor_y speak in window ones.
 */
#include "screen/console.h"

#include <algorithm>

Console::Console(Platform& platform) : platform_(platform) {
    // Drops the blink bit, so a start-up attribute of 0x87 becomes 0x07 and blanked cells don't
    // blink.
    normal_attribute_ = platform_.startup_attribute() & 0x7F;
    state_.attribute = normal_attribute_;
    cells_.fill(Cell{0x20, normal_attribute_});
}

Cell Console::cell(int column, int row) const {
    if (column < 1 || column > screen_columns || row < 1 || row > screen_rows) return Cell{};
    return cells_[(row - 1) * screen_columns + (column - 1)];
}

// A rectangle that is empty or off the screen changes nothing; an accepted one also homes the
// cursor, which keeps the cursor inside the window.
void Console::set_text_window(int left, int top, int right, int bottom) {
    if (left < 1 || left > right || right > screen_columns) return;
    if (top < 1 || top > bottom || bottom > screen_rows) return;
    state_.left = left;
    state_.top = top;
    state_.right = right;
    state_.bottom = bottom;
    cursor_column_ = left;
    cursor_row_ = top;
}

void Console::move_cursor(int x, int y) {
    // In a window starting at column 10, x = 1 is screen column 10.
    const int column = state_.left + x - 1;
    const int row = state_.top + y - 1;
    if (column < state_.left || column > state_.right) return;
    if (row < state_.top || row > state_.bottom) return;
    cursor_column_ = column;
    cursor_row_ = row;
}

int Console::cursor_x() const {
    return cursor_column_ - state_.left + 1;
}
int Console::cursor_y() const {
    return cursor_row_ - state_.top + 1;
}

void Console::set_text_color(std::uint8_t color) {
    // Keeps the background bits and takes foreground and blink from color: 0x1F with 0x0E becomes
    // 0x1E.
    state_.attribute = static_cast<std::uint8_t>((state_.attribute & 0x70) | (color & 0x8F));
}

void Console::scroll_window_up() {
    scroll_rect(state_.left, state_.top, state_.right, state_.bottom, true, state_.attribute);
}

// The cursor goes to the left edge of the next row; below the bottom row the window scrolls
// and the cursor stays on the bottom row.
void Console::new_line() {
    cursor_column_ = state_.left;
    if (cursor_row_ < state_.bottom) {
        ++cursor_row_;
    } else {
        scroll_window_up();
    }
}

void Console::advance_cursor() {
    // Wraps as soon as the right column is filled, so a glyph in the window's bottom right cell
    // scrolls the window at once.
    if (++cursor_column_ > state_.right) new_line();
}

void Console::put_glyph(std::uint8_t ch) {
    at(cursor_column_, cursor_row_) = Cell{ch, state_.attribute};
    advance_cursor();
}

void Console::put_char(std::uint8_t ch) {
    switch (ch) {
        case '\n':
            new_line();
            break;
        case '\r':
            cursor_column_ = state_.left;
            break;
        case 8:
            // Only moves the cursor, stopping at the left edge; the cell keeps its character.
            if (cursor_column_ > state_.left) --cursor_column_;
            break;
        case 7:
            platform_.bell();
            break;
        default:
            put_glyph(ch);
    }
}

void Console::put_string(std::string_view text) {
    for (char ch : text) put_char(static_cast<std::uint8_t>(ch));
}

void Console::clear_window() {
    for (int row = state_.top; row <= state_.bottom; ++row)
        for (int column = state_.left; column <= state_.right; ++column)
            at(column, row) = Cell{0x20, state_.attribute};
    cursor_column_ = state_.left;
    cursor_row_ = state_.top;
}

// Blanks from the cursor to the window's right edge and leaves the cursor where it is.
void Console::clear_to_eol() {
    for (int column = cursor_column_; column <= state_.right; ++column)
        at(column, cursor_row_) = Cell{0x20, state_.attribute};
}

namespace {
bool rect_on_screen(int left, int top, int right, int bottom) {
    return left >= 1 && left <= right && right <= screen_columns && top >= 1 && top <= bottom &&
           bottom <= screen_rows;
}
// Both edges count: columns 10 to 20 and rows 5 to 7 make 11 * 3 = 33 cells.
std::size_t rect_cells(int left, int top, int right, int bottom) {
    return static_cast<std::size_t>(right - left + 1) * static_cast<std::size_t>(bottom - top + 1);
}
}  // namespace

bool Console::save_rect(int left, int top, int right, int bottom, std::span<Cell> buffer) const {
    if (!rect_on_screen(left, top, right, bottom)) return false;
    // Checked before any copying, so a refused call leaves the buffer as it was.
    if (buffer.size() < rect_cells(left, top, right, bottom)) return false;
    std::size_t i = 0;
    for (int row = top; row <= bottom; ++row)
        for (int column = left; column <= right; ++column)
            buffer[i++] = cells_[(row - 1) * screen_columns + (column - 1)];
    return true;
}

// Reads the buffer in the row by row order save_rect fills it, so both need the same rectangle
// shape. Cursor and attribute are not part of it.
bool Console::restore_rect(int left, int top, int right, int bottom, std::span<const Cell> buffer) {
    if (!rect_on_screen(left, top, right, bottom)) return false;
    if (buffer.size() < rect_cells(left, top, right, bottom)) return false;
    std::size_t i = 0;
    for (int row = top; row <= bottom; ++row)
        for (int column = left; column <= right; ++column) at(column, row) = buffer[i++];
    return true;
}

void Console::scroll_rect(int left, int top, int right, int bottom, bool up, std::uint8_t fill) {
    if (!rect_on_screen(left, top, right, bottom)) return;
    const int width = right - left + 1;
    auto row_start = [&](int row) {
        return cells_.begin() + (row - 1) * screen_columns + (left - 1);
    };
    if (up) {
        // Runs from the top so that each row is copied before it is overwritten; scrolling down
        // needs the reverse order. A one-row rectangle skips the loop and is just blanked.
        for (int row = top; row < bottom; ++row)
            std::copy_n(row_start(row + 1), width, row_start(row));
        std::fill_n(row_start(bottom), width, Cell{0x20, fill});
    } else {
        for (int row = bottom; row > top; --row)
            std::copy_n(row_start(row - 1), width, row_start(row));
        std::fill_n(row_start(top), width, Cell{0x20, fill});
    }
}

void Console::set_text_mode(int mode) {
    // Other mode numbers are ignored before the platform or the cells are touched.
    if (!((mode >= 0 && mode <= 3) || mode == 7)) return;
    platform_.set_video_mode(mode);
    // A mode switch clears the display and resets the console state.
    cells_.fill(Cell{0x20, normal_attribute_});
    state_ = TextState{};
    // Must follow the reset, which puts the default 0x07 in the attribute. The scan lines are kept
    // across the switch.
    state_.attribute = normal_attribute_;
    cursor_column_ = 1;
    cursor_row_ = 1;
}

CursorView Console::cursor_view() const {
    CursorView view;
    view.column = cursor_column_;
    view.row = cursor_row_;
    view.visible = (scan_lines_.start & 0x20) == 0;
    const int height = scan_lines_.end - (scan_lines_.start & 0x1F) + 1;
    view.shape = height >= 3 ? CursorShape::block : CursorShape::underline;
    return view;
}

void Console::present() {
    platform_.present(cells_, cursor_view());
}

KeyCode Console::wait_key() {
    present();
    return platform_.read_key();
}

KeyCode Console::wait_key_within(unsigned milliseconds) {
    // Without this, drawing done since the last wait would stay unseen while the program waits for
    // a key.
    present();
    return platform_.read_key_within(milliseconds);
}

void Console::delay_ms(unsigned milliseconds) {
    present();
    platform_.delay_ms(milliseconds);
}
