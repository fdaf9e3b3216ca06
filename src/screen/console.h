#pragma once
// The PC text screen: 25 x 80 cells of video memory with an active text window, a cursor,
// a current attribute and the output rules of the console. All drawing goes through here.
#include <cstdarg>
#include <cstdint>
#include <span>
#include <string_view>

#include "screen/platform.h"
#include "screen/rect.h"

/// The active text window (screen coordinates) and the current attribute.
struct TextState {
    int left = 1;
    int top = 1;
    int right = screen_columns;
    int bottom = screen_rows;
    std::uint8_t attribute = 0x07;
};

/// The BIOS cursor's start and end scan lines; bit 5 (0x20) of the start line hides it.
struct CursorScanLines {
    std::uint8_t start = 6;
    std::uint8_t end = 7;
};

class Console {
  public:
    explicit Console(Platform& platform);
    Console(const Console&) = delete;
    Console& operator=(const Console&) = delete;

    Platform& platform() { return platform_; }

    // --- video memory -----------------------------------------------------------------
    /// The cell at a screen position (1-based); a position off the screen gives a blank.
    Cell cell(int column, int row) const;
    const ScreenCells& cells() const { return cells_; }

    // --- text window, cursor, attribute -----------------------------------------------
    void set_text_window(int left, int top, int right, int bottom);
    void set_text_window(Rect area) {
        set_text_window(area.left, area.top, area.right, area.bottom);
    }
    /// Relative to the active text window; ignored outside it.
    void move_cursor(int x, int y);
    int cursor_x() const;  // relative
    int cursor_y() const;  // relative
    void set_attribute(std::uint8_t attribute) { state_.attribute = attribute; }
    void set_text_color(std::uint8_t color);
    void restore_attribute() { state_.attribute = normal_attribute_; }
    std::uint8_t attribute() const { return state_.attribute; }
    std::uint8_t normal_attribute() const { return normal_attribute_; }
    TextState get_text_state() const { return state_; }

    // --- output ------------------------------------------------------------------------
    /// One character by the output rules ('\n', '\r', backspace and BEL act).
    void put_char(std::uint8_t ch);
    /// A character always shown as its glyph, never acted on (text from message files).
    void put_glyph(std::uint8_t ch);
    void put_string(std::string_view text);
    /// printf-style (%s %c %u %d, '-' flag, fixed and '*' widths and precisions). The format's
    /// own characters follow the output rules; the characters of the values are glyphs.
    void put_text(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void put_text_v(const char* format, va_list args);
    void clear_window();
    void clear_to_eol();

    // --- rectangles (screen coordinates, inclusive) ------------------------------------
    /// Copies the rectangle's cells into the buffer; false, nothing copied, when the
    /// rectangle is empty, not wholly on the screen, or larger than the buffer.
    bool save_rect(int left, int top, int right, int bottom, std::span<Cell> buffer) const;
    bool restore_rect(int left, int top, int right, int bottom, std::span<const Cell> buffer);
    /// The BIOS scroll: the rectangle moves up (or down) one row, the freed row blanked.
    void scroll_rect(int left, int top, int right, int bottom, bool up, std::uint8_t fill);

    // --- display mode and cursor ---------------------------------------------------------
    void set_text_mode(int mode);
    int video_mode() { return platform_.video_mode(); }
    CursorScanLines cursor_scan_lines() const { return scan_lines_; }
    void set_cursor_scan_lines(CursorScanLines lines) { scan_lines_ = lines; }
    /// The hardware cursor as the display would show it now.
    CursorView cursor_view() const;

    // --- waits: the screen is presented before each ------------------------------------
    void present();
    KeyCode wait_key();
    /// As wait_key, at most the time; 0 when no key came.
    KeyCode wait_key_within(unsigned milliseconds);
    void delay_ms(unsigned milliseconds);

  private:
    Cell& at(int column, int row) { return cells_[(row - 1) * screen_columns + (column - 1)]; }
    void advance_cursor();
    void new_line();
    void scroll_window_up();

    Platform& platform_;
    ScreenCells cells_{};
    TextState state_{};
    std::uint8_t normal_attribute_ = 0x07;
    int cursor_column_ = 1;  // screen coordinates
    int cursor_row_ = 1;
    CursorScanLines scan_lines_{};
};

/// Makes a rectangle the text window for as long as it lives. When it ends, however the
/// scope is left, the whole screen is the text window again, the cursor on its first cell.
class TextWindowScope {
  public:
    TextWindowScope(Console& console, Rect area) : console_(console) {
        console_.set_text_window(area);
    }
    ~TextWindowScope() { console_.set_text_window(whole_screen); }
    TextWindowScope(const TextWindowScope&) = delete;
    TextWindowScope& operator=(const TextWindowScope&) = delete;

  private:
    Console& console_;
};
