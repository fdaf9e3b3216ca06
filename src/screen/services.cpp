/*
 * Turns the program's requests into calls on the console and the platform beneath it. The relative
 * copies shift window coordinates to screen coordinates, and read_screen_text builds on them;
 * paint_bar and show_status use screen coordinates directly. Cell runs pass through a one-row
 * array, so read_screen_text and paint_bar check the width before copying. When a copy is refused,
 * the caller gets false or an empty string, or the bar stays unpainted.
 */
#include "screen/services.h"

#include <array>

#include "screen/cp437.h"

// Bit 0x20 of the start line hides the cursor. The other bits stay as they are, so showing it
// again brings back the same shape.
void set_cursor_visible(Console& console, bool visible) {
    CursorScanLines lines = console.cursor_scan_lines();
    if (visible) {
        lines.start &= static_cast<std::uint8_t>(~0x20);
    } else {
        lines.start |= 0x20;
    }
    console.set_cursor_scan_lines(lines);
}

int get_video_mode(Console& console) {
    return console.video_mode() & 0xFF;
}

int scroll_lock_on(Console& console) {
    return console.platform().scroll_lock() ? 16 : 0;
}

KeyCode read_key(Console& console) {
    return console.wait_key();
}

namespace {

KeyCode upper(KeyCode key) {
    // Keys from 256 up pass unchanged: cut to a byte, they would turn into some other character.
    return key < 256 ? cp437_upper(static_cast<std::uint8_t>(key)) : key;
}

}  // namespace

KeyCode read_key_upper(Console& console) {
    return upper(read_key(console));
}

KeyCode read_key_upper_within(Console& console, unsigned milliseconds) {
    return upper(console.wait_key_within(milliseconds));
}

void beep(Console& console) {
    // Brings the screen up to date before the tone sounds.
    console.present();
    console.platform().tone_for(40, 35);
}

void ring_bell(Console& console) {
    console.platform().bell();
}

void scroll_region_up(Console& console, int left, int top, int right, int bottom,
                      std::uint8_t fill) {
    console.scroll_rect(left, top, right, bottom, true, fill);
}

void scroll_region_down(Console& console, int left, int top, int right, int bottom,
                        std::uint8_t fill) {
    console.scroll_rect(left, top, right, bottom, false, fill);
}

bool save_rect_relative(Console& console, int left, int top, int right, int bottom,
                        std::span<Cell> buffer) {
    // Both systems count from 1, hence the -1: with the window's left edge at 11, column 1 is
    // screen column 11 and column 5 is 15.
    const TextState s = console.get_text_state();
    return console.save_rect(s.left + left - 1, s.top + top - 1, s.left + right - 1,
                             s.top + bottom - 1, buffer);
}

bool restore_rect_relative(Console& console, int left, int top, int right, int bottom,
                           std::span<const Cell> buffer) {
    const TextState s = console.get_text_state();
    return console.restore_rect(s.left + left - 1, s.top + top - 1, s.left + right - 1,
                                s.top + bottom - 1, buffer);
}

std::string read_screen_text(Console& console, int row, int column, int width) {
    std::array<Cell, screen_columns> scratch{};
    if (width < 1 || width > screen_columns) return {};
    if (!save_rect_relative(console, column, row, column + width - 1, row, scratch)) return {};
    std::string text;
    for (int i = 0; i < width; ++i) text += static_cast<char>(scratch[i].ch);
    const auto last = text.find_last_not_of(' ');
    text.resize(last == std::string::npos ? 0 : last + 1);
    return text;
}

void paint_bar(Console& console, int x, int y, int count, std::uint8_t attribute) {
    std::array<Cell, screen_columns> row{};
    if (count < 1 || count > screen_columns) return;
    // The cells are read first so that only their attributes change when they are written back.
    if (!console.save_rect(x, y, x + count - 1, y, row)) return;
    for (int i = 0; i < count; ++i) row[i].attr = attribute;
    console.restore_rect(x, y, x + count - 1, y, row);
}

void show_status(Console& console, std::string_view text) {
    std::array<Cell, screen_columns> row;
    row.fill(Cell{0x20, status_attribute});
    const std::size_t n = text.size();
    // Eleven characters on 80 columns start at cell 34, leaving 35 blanks after them; text longer
    // than the row starts at cell 0 and loses its end.
    std::size_t cell = n <= screen_columns ? (screen_columns - n) / 2 : 0;
    for (std::size_t i = 0; i < n && cell < screen_columns; ++i, ++cell)
        row[cell].ch = static_cast<std::uint8_t>(text[i]);
    console.restore_rect(1, status_row, screen_columns, status_row, row);
}
