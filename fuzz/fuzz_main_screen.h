#pragma once
// The main screen over a message base held elsewhere, as start-up leaves it: the frame, the
// first page of the list and the bar on the first message.
#include "messages/context.h"
#include "messages/message_list.h"
#include "shell/main_screen.h"

/// ctx takes base's descriptors; their owner closes them.
inline void show_main_screen(Context& ctx, const MessageBase& base) {
    ctx.base = base;
    draw_main_screen(ctx);
    MessageList list = message_list(ctx);
    draw_page(list, 1);
    const bool any = ctx.base.message_count > 0;
    ctx.list = {static_cast<std::uint16_t>(any), static_cast<std::uint16_t>(any), any ? 4 : 3};
    if (any) paint_list_bar(list);
}
