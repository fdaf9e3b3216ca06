#include "shell/menu_loop.h"

#include <cstring>

#include "messages/message_list.h"
#include "screen/services.h"
#include "shell/live_list.h"
#include "shell/main_screen.h"
#include "shell/operations.h"

namespace {

constexpr unsigned base_look_every_ms = 1000;

// The menu item a key chooses, or -1.
int item_for_key(KeyCode key) {
    if (key == key::f1) return menu_help;
    if (key == 0 || key > 255) return -1;
    const char* hot = std::strchr(menu_hot_letters, static_cast<char>(key));
    return hot ? static_cast<int>(hot - menu_hot_letters) : -1;
}

/// The next key; while none comes, a look at the files every second, so that a message that
/// a board appends shows up on the list.
KeyCode next_key_following_the_base(Context& ctx, const MessageList& list) {
    for (;;) {
        const KeyCode key = read_key_upper_within(ctx.console, base_look_every_ms);
        if (key != 0) return key;
        follow_the_base(list);
    }
}

}  // namespace

void run_menu_loop(Context& ctx) {
    const MessageList list = message_list(ctx);
    for (;;) {
        show_status(ctx.console, "Select a message and a menu operation");
        KeyCode key = next_key_following_the_base(ctx, list);
        if (key == key::enter) key = static_cast<KeyCode>(menu_hot_letters[ctx.menu_item]);
        const int item = item_for_key(key);
        if (item == menu_quit) {
            highlight_menu_item(ctx, menu_quit);
            return;
        }
        if (item >= 0) {
            run_menu_item(ctx, item);
        } else if (key == key::left) {
            highlight_menu_item(ctx, ctx.menu_item == 0 ? menu_items - 1 : ctx.menu_item - 1);
        } else if (key == key::right) {
            highlight_menu_item(ctx, (ctx.menu_item + 1) % menu_items);
        } else if (!handle_list_key(list, key)) {
            beep(ctx.console);
        }
    }
}
