#pragma once
// The program's single records, handed to every operation of the messages, tools and shell
// folders. A test builds its own with a scripted platform and a temporary base.
#include <array>
#include <cstdint>
#include <memory>

#include "messages/fields.h"
#include "messages/lock_wait_status.h"
#include "messages/message_list.h"
#include "msgbase/body.h"
#include "msgbase/header.h"
#include "msgbase/message_base.h"
#include "screen/color_scheme.h"
#include "screen/console.h"
#include "screen/window.h"

struct Context {
    explicit Context(Platform& platform) : console(platform), lock_wait(console) {}

    Console console;
    LockWaitStatus lock_wait;  // the base's lock_waiter once the program has started
    int start_mode = 3;
    int screen_mode = 3;
    ColorScheme colors = colour_scheme;
    MessageBase base;
    ListState list;
    TextGrid grid;
    FieldState field;
    MessageHeader find_pattern{};
    // The menu bar: the highlighted item and where each item's hot letter stands.
    int menu_item = 1;
    std::array<int, 9> item_column{};
    std::unique_ptr<Window> messages_window;
};

/// The message list of the main screen, as the list operations take it.
inline MessageList message_list(Context& ctx) {
    return {ctx.console, ctx.base, ctx.list, ctx.colors};
}
