#include "shell/main_screen.h"

#include <cstring>

#include "screen/services.h"

namespace {

constexpr int item_width[menu_items] = {6, 6, 7, 5, 8, 9, 6, 10, 6};

struct Heading {
    int column;
    const char* text;
};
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
    ctx.messages_window = open_window(c, 1, 2, 80, 23, "MESSAGES", 0x6F, border_double, 0x6F, 0x6E);
    c.set_attribute(0xF8);
    c.move_cursor(1, 24);
    c.put_text("%80s", "");
    c.set_attribute(0x03);
    c.move_cursor(1, 25);
    c.clear_to_eol();
    c.move_cursor(19, 25);
    c.put_string(title_line);
    c.set_attribute(ctx.screen_mode == 3 ? 0x0F : 0x78);
    for (const Heading& h : headings) {
        c.move_cursor(h.column, 3);
        c.put_string(h.text);
    }
}

void highlight_menu_item(Context& ctx, int item) {
    if (item == ctx.menu_item) return;
    paint_item(ctx, ctx.menu_item, ctx.colors.menu_bar, ctx.colors.menu_hot);
    ctx.menu_item = item;
    paint_item(ctx, item, ctx.colors.menu_selected, ctx.colors.menu_selected_hot);
}
