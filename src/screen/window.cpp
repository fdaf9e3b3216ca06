/*
 * Draws framed windows straight into the console's cells and keeps one rectangle of cells for each
 * window. The first showing saves the background and draws interior and frame; hiding swaps the
 * saved cells with the screen, so the window's own picture is kept and a later showing swaps it
 * back. The swap takes whatever the screen holds at that moment, so overlapping windows must be
 * hidden in the reverse order of their showing.
 */
#include "screen/window.h"

#include <array>
#include <cstring>

namespace {

// Per style: top-left, top-right, bottom-right, bottom-left, top, bottom, left, right.
struct BorderStyle {
    std::uint8_t top_left, top_right, bottom_right, bottom_left, top, bottom, left, right;
};
constexpr std::array<BorderStyle, 5> border_styles{{
    {0xDA, 0xBF, 0xD9, 0xC0, 0xC4, 0xC4, 0xB3, 0xB3},  // single line
    {0xC9, 0xBB, 0xBC, 0xC8, 0xCD, 0xCD, 0xBA, 0xBA},  // double line
    {0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20},  // blank
    {0xDA, 0xB7, 0xBC, 0xD4, 0xC4, 0xCD, 0xB3, 0xBA},  // single top and left, double others
    {0xC7, 0xB6, 0xBC, 0xC8, 0xC4, 0xCD, 0xBA, 0xBA},  // double sides hung from a single line
}};

// Edges are inclusive: left 10 and width 5 end at column 14.
int right_of(const Window& w) {
    return w.left + w.width - 1;
}
int bottom_of(const Window& w) {
    return w.top + w.height - 1;
}
Rect interior_of(const Window& w) {
    return Rect{w.left, w.top, right_of(w), bottom_of(w)}.interior();
}

void fill_interior(Console& console, const Window& w) {
    // Below 3 columns or rows the frame leaves no interior, and width - 2 would give an empty or
    // negative size.
    if (w.width < 3 || w.height < 3) return;
    std::vector<Cell> interior(static_cast<std::size_t>(w.width - 2) * (w.height - 2),
                               Cell{0x20, w.interior_attr});
    console.restore_rect(w.left + 1, w.top + 1, right_of(w) - 1, bottom_of(w) - 1, interior);
}

void draw_horizontal(Console& console, const Window& w, int row, std::uint8_t first,
                     std::uint8_t edge, std::uint8_t last, const char* title) {
    if (w.width < 2) return;  // no room for two corners
    // The row is built whole, edge first, then corners, then title, and put on the screen in one
    // call.
    std::vector<Cell> cells(w.width, Cell{edge, w.border_attr});
    cells.front().ch = first;
    cells.back().ch = last;
    const int n = title ? static_cast<int>(std::strlen(title)) : 0;
    if (n > 0 && w.width > 2) {
        // The title is centred between the corners, an odd spare cell going to its right: width 20
        // and 5 characters give 1 + 13 / 2 = 7, so 6 edge cells before it and 7 after. A title
        // that fills the space or is longer starts beside the left corner and is cut before the
        // right one.
        const int start = n < w.width - 2 ? 1 + (w.width - 2 - n) / 2 : 1;
        for (int i = 0, cell = start; i < n && cell < w.width - 1; ++i, ++cell)
            cells[cell] = Cell{static_cast<std::uint8_t>(title[i]), w.title_attr};
    }
    console.restore_rect(w.left, row, right_of(w), row, cells);
}

void draw_vertical(Console& console, const Window& w, int column, std::uint8_t edge) {
    if (w.height < 3) return;
    std::vector<Cell> cells(w.height - 2, Cell{edge, w.border_attr});
    console.restore_rect(column, w.top + 1, column, bottom_of(w) - 1, cells);
}

void draw_frame(Console& console, const Window& w) {
    // The remainder keeps the index inside the table: style 7 is drawn as style 2.
    const BorderStyle& s = border_styles[static_cast<std::size_t>(w.border_style) % 5];
    draw_horizontal(console, w, w.top, s.top_left, s.top, s.top_right, w.title);
    draw_vertical(console, w, w.left, s.left);
    draw_vertical(console, w, right_of(w), s.right);
    draw_horizontal(console, w, bottom_of(w), s.bottom_left, s.bottom, s.bottom_right, nullptr);
}

// Puts the saved cells on the screen and keeps what was there in their place.
void exchange_with_screen(Console& console, Window& w) {
    // The copy is needed because save_rect overwrites saved_cells before the old contents have
    // reached the screen.
    std::vector<Cell> temporary = w.saved_cells;
    console.save_rect(w.left, w.top, right_of(w), bottom_of(w), w.saved_cells);
    console.restore_rect(w.left, w.top, right_of(w), bottom_of(w), temporary);
}

}  // namespace

std::unique_ptr<Window> open_window(Console& console, int left, int top, int right, int bottom,
                                    const char* title, std::uint8_t title_attr, int border_style,
                                    std::uint8_t border_attr, std::uint8_t interior_attr) {
    auto w = std::make_unique<Window>();
    w->left = left;
    w->top = top;
    w->width = right - left + 1;
    w->height = bottom - top + 1;
    w->title = title;
    w->title_attr = title_attr;
    w->border_style = border_style;
    w->border_attr = border_attr;
    w->interior_attr = interior_attr;
    // A negative size converted to size_t would ask for a huge vector; such a window gets no saved
    // cells.
    if (w->width > 0 && w->height > 0)
        w->saved_cells.resize(static_cast<std::size_t>(w->width) * w->height);
    // A new window has hidden unset, so this takes the branch that saves the background and draws.
    show_window(console, *w);
    return w;
}

std::unique_ptr<Window> open_window(Console& console, Rect frame, const WindowLooks& looks) {
    return open_window(console, frame.left, frame.top, frame.right, frame.bottom, looks.title,
                       looks.title_attr, looks.border_style, looks.border_attr,
                       looks.interior_attr);
}

void show_window(Console& console, Window& w) {
    if (w.shown) return;
    w.shown = true;
    // hidden means that saved_cells hold the window's picture, with any text printed in it, so it
    // is swapped in and not drawn anew.
    if (w.hidden) {
        w.hidden = false;
        exchange_with_screen(console, w);
    } else {
        // The background is saved before anything is drawn, or the window would later uncover its
        // own frame.
        console.save_rect(w.left, w.top, right_of(w), bottom_of(w), w.saved_cells);
        fill_interior(console, w);
        draw_frame(console, w);
    }
    console.set_attribute(w.interior_attr);
    console.move_cursor(w.left + 1, w.top + 1);
}

void hide_window(Console& console, Window* w) {
    // A second swap would bring the window back, so one that is already hidden is left alone.
    if (!w || !w->shown) return;
    exchange_with_screen(console, *w);
    w->hidden = true;
    w->shown = false;
}

void close_window(Console& console, std::unique_ptr<Window> w) {
    if (!w) return;
    hide_window(console, w.get());
}

void window_print(Console& console, Window& w, std::string_view text) {
    // The scope object has to live until put_string is done, as it confines the text to the
    // interior. Whether the window is shown is not checked here.
    const TextWindowScope interior(console, interior_of(w));
    console.set_attribute(w.interior_attr);
    console.put_string(text);
}

void scroll_window(Console& console, const Window* w, KeyCode direction) {
    // A height of 3 leaves a single interior row, with no second row to move.
    if (!w || w->height <= 3 || !w->shown) return;
    console.scroll_rect(w->left + 1, w->top + 1, right_of(*w) - 1, bottom_of(*w) - 1,
                        direction == key::up, w->interior_attr);
}
