// How the terminal platform draws the cells: code page 437 glyphs in PC colours (or the looks
// of the monochrome display), centred in the window, with the cursor and the Scroll Lock label.
#include "screen/terminal_platform.h"

// Must come before curses.h, which declares cchar_t, setcchar and mvwadd_wch only for
// wide-character use.
#define NCURSES_WIDECHAR 1
#include <ncursesw/curses.h>
#include <ncursesw/term.h>
#undef bell  // terminfo capability macros that clash with the platform's names
#undef tone
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdlib>

#include "screen/cp437.h"
#include "screen/size_notice.h"
#include "screen/terminal_colors.h"
#include "screen/terminal_terminfo.h"

namespace {

// A variable that is set but empty does not count as a request.
bool no_color_requested() {
    const char* value = std::getenv("NO_COLOR");
    return value != nullptr && value[0] != '\0';
}

constexpr char scroll_lock_label[] = "SCRL";  // at the right end of row 25 while on
constexpr std::uint8_t scroll_lock_label_attribute = 0x70;

}  // namespace

void TerminalPlatform::choose_palette() {
    has_colors_ = has_colors() && !no_color_requested();
    if (has_colors_) {
        // ncurses sets COLORS and COLOR_PAIRS in start_color, so the count is read after it.
        start_color();
        colour_count_ = COLORS;
    }
    mode_ = has_colors_ ? 3 : 7;
}

void TerminalPlatform::set_video_mode(int mode) {
    if (!((mode >= 0 && mode <= 3) || mode == 7)) return;
    // Without colours (or with NO_COLOR) the display stays monochrome.
    mode_ = has_colors_ ? mode : 7;
    // The same cells may look different in the new mode, so comparing them with drawn_ would miss
    // the change.
    drawn_valid_ = false;
}

bool TerminalPlatform::window_too_small() const {
    return open_ && (COLS < screen_columns || LINES < screen_rows);
}

// Pairs are set up on first use and remembered by colours: yellow 14 on blue 1 has index 14 + 16 =
// 30. An entry of 0 means not set up yet. When the terminal has no pairs left, the answer is pair
// 0, its default colours.
int TerminalPlatform::color_pair(int foreground, int background) {
    const int index = foreground + 16 * background;
    if (pairs_[index] == 0) {
        if (next_pair_ >= COLOR_PAIRS) return 0;
        init_pair(next_pair_, static_cast<short>(terminal_color(foreground)),
                  static_cast<short>(terminal_color(background)));
        pairs_[index] = next_pair_++;
    }
    return pairs_[index];
}

int TerminalPlatform::terminal_color(int pc_color) const {
    if (colour_count_ >= 256) return xterm256_color(pc_color);
    // With 16 colours the bright half follows 8 places up: light red 12 has the hue of ANSI 1 and
    // becomes 9. With fewer, the bright bit is dropped here and draw_cell shows it as bold.
    const int bright = colour_count_ >= 16 && (pc_color & 0x08) ? 8 : 0;
    return ansi_color(pc_color) + bright;
}

void TerminalPlatform::draw_cell(int index, Cell cell) {
    chtype attributes = A_NORMAL;
    short pair = 0;
    char32_t glyph = cp437_glyph(cell.ch);
    if (mode_ == 7 || !has_colors_) {
        const MonochromeLook look = monochrome_look(cell.attr);
        if (look.bold) attributes |= A_BOLD;
        if (look.underline) attributes |= A_UNDERLINE;
        if (look.reverse) attributes |= A_REVERSE;
        if (look.blink) attributes |= A_BLINK;
        if (look.invisible) glyph = U' ';
    } else {
        int foreground = cell.attr & 0x0F;
        const int background = (cell.attr >> 4) & 0x07;
        // Settled before the pair is chosen, so that pairs use hues 0-7 only: attribute 0x1E,
        // yellow on blue, becomes bold 6 on 1.
        if (colour_count_ < 16) {
            const EightColourText text = eight_colour_text(foreground, background);
            if (text.bold) attributes |= A_BOLD;
            foreground = text.foreground;
        }
        pair = static_cast<short>(color_pair(foreground, background));
        if (cell.attr & 0x80) attributes |= A_BLINK;
    }
    // Every byte goes out as a printable glyph: nothing from the cells can form a control.
    const wchar_t text[2] = {static_cast<wchar_t>(glyph), L'\0'};
    cchar_t out{};
    setcchar(&out, text, static_cast<attr_t>(attributes), pair, nullptr);
    // In a window of 100 x 30 the origin is column 10, row 2, so index 85, column 5 of the second
    // row, lands at column 15, row 3, counted from 0.
    mvwadd_wch(stdscr, origin_row_ + index / screen_columns,
               origin_column_ + index % screen_columns, &out);
}

Cell TerminalPlatform::shown_cell(int index) const {
    // The -1 leaves out the closing zero of the string, so the label covers the last four cells.
    constexpr int label_length = sizeof scroll_lock_label - 1;
    constexpr int label_start = screen_columns * screen_rows - label_length;
    // The label only lies over the cells: cells_ keeps its contents, which show again once Scroll
    // Lock is off.
    if (scroll_lock_ && index >= label_start)
        return Cell{static_cast<std::uint8_t>(scroll_lock_label[index - label_start]),
                    scroll_lock_label_attribute};
    return cells_[index];
}

// Draws only cells that differ from drawn_, the record of what was last drawn. When that record is
// not valid, the origin is worked out again, the margins are cleared and every cell is drawn.
void TerminalPlatform::draw_cells() {
    if (!drawn_valid_) {
        origin_column_ = (COLS - screen_columns) / 2;
        origin_row_ = (LINES - screen_rows) / 2;
        werase(stdscr);
    }
    for (int index = 0; index < screen_columns * screen_rows; ++index) {
        const Cell cell = shown_cell(index);
        if (drawn_valid_ && drawn_[index] == cell) continue;
        draw_cell(index, cell);
        drawn_[index] = cell;
    }
    drawn_valid_ = true;
}

void TerminalPlatform::set_cursor_shape(CursorShape shape) {
    // The sequence is sent only when the shape changes, not at every present.
    if (shape_known_ && shape == shape_shown_) return;
    shape_known_ = true;
    shape_shown_ = shape;
    if (shape_sequences_) {
        // DECSCUSR: 1 blinking block, 3 blinking underline, as the PC's cursor blinked.
        const char* set = capability("Ss");
        putp(tiparm(set, shape == CursorShape::block ? 1 : 3));
    }
}

void TerminalPlatform::draw_cursor() {
    if (!cursor_.visible) {
        curs_set(0);
        return;
    }
    set_cursor_shape(cursor_.shape);
    // Drawing cells moves the ncurses cursor, so it is placed after draw_cells; cursor_ counts
    // from 1 and ncurses from 0.
    wmove(stdscr, origin_row_ + cursor_.row - 1, origin_column_ + cursor_.column - 1);
    // Without DECSCUSR the "very visible" cursor stands for the block (the Linux console's).
    curs_set(!shape_sequences_ && cursor_.shape == CursorShape::block ? 2 : 1);
}

void TerminalPlatform::draw_size_notice() {
    werase(stdscr);
    const std::vector<std::string> notice = size_notice_lines(COLS, LINES);
    const int top = (LINES - static_cast<int>(notice.size())) / 2;
    for (std::size_t i = 0; i < notice.size(); ++i) {
        const int length = static_cast<int>(notice[i].size());
        mvwaddnstr(stdscr, top + static_cast<int>(i), (COLS - length) / 2, notice[i].c_str(),
                   length);
    }
    curs_set(0);
    // The notice has overwritten the cells, so the next draw_cells must start afresh.
    drawn_valid_ = false;
}

void TerminalPlatform::present(const ScreenCells& cells, const CursorView& cursor) {
    // Kept even while the terminal is not open or the window is too small, so that repaint can
    // show them later.
    cells_ = cells;
    cursor_ = cursor;
    if (!open_) return;
    if (window_too_small()) {
        draw_size_notice();
    } else {
        draw_cells();
        draw_cursor();
    }
    wrefresh(stdscr);
}

void TerminalPlatform::repaint() {
    // After a resize ncurses no longer knows what the window shows: draw everything again.
    drawn_valid_ = false;
    // An invalid record makes draw_cells fill stdscr again; clearok makes the next wrefresh send
    // all of it, even what ncurses believes is already shown.
    clearok(curscr, TRUE);
    present(cells_, cursor_);
}

void TerminalPlatform::follow_window_size() {
    winsize size{};
    // resize_term updates COLS and LINES, which present reads, so it comes before repaint. If the
    // size can't be read or is 0, the old one stays.
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0)
        resize_term(size.ws_row, size.ws_col);
    repaint();
}
