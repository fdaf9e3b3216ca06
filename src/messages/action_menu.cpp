// The MESSAGE ACTION menu under the body window: Continue, Save, Abort.
#include <cstring>

#include "messages/composer_internal.h"
#include "screen/services.h"

namespace {

constexpr Rect action_window_frame{27, 20, 53, 22};
constexpr int action_row = action_window_frame.top + 1;
// The order is shared with action_items: a letter's index here is its item's index there.
constexpr const char* action_letters = "CSA";

struct ActionItem {
    int hot_column;
    int bar_column;
    int bar_width;
};
// The columns follow from the text drawn at column 30: "Continue" and two blanks take 10 cells, so
// S stands at 40, and A at 40 + 4 + 2 = 46. Each bar adds one cell on both sides of its word.
constexpr ActionItem action_items[] = {{30, 29, 10}, {40, 39, 6}, {46, 45, 7}};
constexpr int action_count = 3;

int item_of_letter(KeyCode key) {
    // strchr would find the closing NUL for key 0 and return index 3, and the cast would cut a key
    // such as 0x143 down to 'C'.
    if (key == 0 || key > 255) return -1;
    const char* letter = std::strchr(action_letters, static_cast<char>(key));
    return letter ? static_cast<int>(letter - action_letters) : -1;
}

void draw_action_items(Context& ctx) {
    ctx.console.move_cursor(30, action_row);
    ctx.console.set_attribute(ctx.colors.action_text);
    ctx.console.put_string("Continue  Save  Abort");
    ctx.console.set_text_color(ctx.colors.action_hot);
    for (int i = 0; i < action_count; ++i) {
        ctx.console.move_cursor(action_items[i].hot_column, action_row);
        ctx.console.put_char(static_cast<std::uint8_t>(action_letters[i]));
    }
}

/// Moves the menu's highlight from item `selection` to item n, and sets selection to n.
void highlight_action(Context& ctx, int& selection, int n) {
    const auto paint = [&](int item, std::uint8_t bar_attr, std::uint8_t hot_attr) {
        const ActionItem& it = action_items[item];
        paint_bar(ctx.console, it.bar_column, action_row, it.bar_width, bar_attr);
        // Painted after the bar, which covers this cell too.
        paint_bar(ctx.console, it.hot_column, action_row, 1, hot_attr);
    };
    // The old item is painted first, so that when n equals selection, as in the opening call, the
    // item ends up highlighted.
    paint(selection, ctx.colors.action_text, ctx.colors.action_hot);
    selection = n;
    paint(selection, ctx.colors.action_selected, ctx.colors.action_selected_hot);
}

}  // namespace

// Enter and Esc are first turned into letters, so every choice ends in the same branch and the
// result is always C, S or A.
char message_action_menu(Context& ctx) {
    const WindowLooks looks{"MESSAGE ACTION", ctx.colors.action_hot, border_double,
                            ctx.colors.action_text, ctx.colors.action_text};
    auto window = open_window(ctx.console, action_window_frame, looks);
    draw_action_items(ctx);
    int selection = 0;
    highlight_action(ctx, selection, 0);
    show_status(ctx.console, "Press C, S, or A");
    int chosen = -1;
    while (chosen < 0) {
        KeyCode key = read_key_upper(ctx.console);
        if (key == key::enter) key = static_cast<KeyCode>(action_letters[selection]);
        // Esc counts as Continue, so it can never abandon the message.
        if (key == key::esc) key = 'C';
        if (key == key::right) {
            highlight_action(ctx, selection, (selection + 1) % action_count);
        } else if (key == key::left) {
            // Wraps by a test, since -1 % 3 is -1 in C++.
            highlight_action(ctx, selection, selection == 0 ? action_count - 1 : selection - 1);
        } else if (const int item = item_of_letter(key); item >= 0) {
            highlight_action(ctx, selection, item);
            chosen = item;
        } else {
            beep(ctx.console);
        }
    }
    close_window(ctx.console, std::move(window));
    return action_letters[chosen];
}
