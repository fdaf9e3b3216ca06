/*
 * Paints the fixed parts of the main screen and moves the highlight along the menu bar. Drawing
 * the bar also records each item's place in ctx.item_column, and the highlight is painted from
 * those places, so draw_main_screen has to run before highlight_menu_item. Nothing here reads the
 * message base, so start-up can draw the screen before opening it.
 */
#include "shell/main_screen.h"

#include <cstring>

#include "screen/services.h"

namespace {

// The word plus a blank on both sides, in menu_text's order: Help takes 4 + 2 = 6 columns.
constexpr int item_width[menu_items] = {6, 6, 7, 5, 8, 9, 6, 10, 6};

constexpr std::uint8_t messages_frame_attr = 0x6F;  // bright white on brown
constexpr WindowLooks messages_window_looks{"MESSAGES", messages_frame_attr, border_double,
                                            messages_frame_attr, messages_interior_attr};
// The status row as the screen is first drawn, before show_status paints it.
constexpr std::uint8_t first_status_attr = 0xF8;
constexpr std::uint8_t title_line_attr = 0x03;
constexpr int title_row = screen_rows;
constexpr int title_column = 19;
constexpr int heading_row = 3;
constexpr std::uint8_t colour_heading_attr = 0x0F;
constexpr std::uint8_t monochrome_heading_attr = 0x78;

struct Heading {
    int column;
    const char* text;
};
// One column stays free between headings: "Msg #" fills 3 to 7, To starts at 9. P and D share
// columns 76 and 78 with the toggle_mark calls.
constexpr Heading headings[] = {
    {3, "Msg #"},
    {9, "       To      "},
    {25, "      From     "},
    {41, "       Re       "},
    {58, "  Date  "},
    {67, "  Time  "},
    {76, "P"},
    {78, "D"},
};

constexpr const char* title_line = "PAPYRON  \xC4  the message base manager for the sysop";

void draw_menu_bar(Context& ctx) {
    Console& c = ctx.console;
    c.set_attribute(ctx.colors.menu_bar);
    c.move_cursor(1, 1);
    c.put_string(menu_text);
    c.set_attribute(ctx.colors.menu_hot);
    for (int i = 0; i < menu_items; ++i) {
        // Each capital occurs once in menu_text, so the first match is the item's own. H has
        // offset 4, which as a 1-based column is the blank before it; the letter itself is at 5.
        const char* hot = std::strchr(menu_text, menu_hot_letters[i]);
        ctx.item_column[i] = static_cast<int>(hot - menu_text);
        c.move_cursor(ctx.item_column[i] + 1, 1);
        c.put_char(static_cast<std::uint8_t>(menu_hot_letters[i]));
    }
}

void paint_item(Context& ctx, int item, std::uint8_t word, std::uint8_t hot) {
    paint_bar(ctx.console, ctx.item_column[item], 1, item_width[item], word);
    paint_bar(ctx.console, ctx.item_column[item] + 1, 1, 1, hot);
}

}  // namespace

void draw_main_screen(Context& ctx) {
    Console& c = ctx.console;
    draw_menu_bar(ctx);
    ctx.messages_window = open_window(c, messages_window_frame, messages_window_looks);
    c.set_attribute(first_status_attr);
    c.move_cursor(1, status_row);
    c.put_text("%80s", "");
    c.set_attribute(title_line_attr);
    c.move_cursor(1, title_row);
    c.clear_to_eol();
    c.move_cursor(title_column, title_row);
    c.put_string(title_line);
    c.set_attribute(ctx.screen_mode == 3 ? colour_heading_attr : monochrome_heading_attr);
    for (const Heading& h : headings) {
        c.move_cursor(h.column, heading_row);
        c.put_string(h.text);
    }
}

void highlight_menu_item(Context& ctx, int item) {
    if (item == ctx.menu_item) return;
    // Repaint the old item while ctx.menu_item still names it.
    paint_item(ctx, ctx.menu_item, ctx.colors.menu_bar, ctx.colors.menu_hot);
    ctx.menu_item = item;
    paint_item(ctx, item, ctx.colors.menu_selected, ctx.colors.menu_selected_hot);
}
