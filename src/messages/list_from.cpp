/*
 * Redraws the list page from a chosen message, makes that message current and highlights its row.
 */
#include "messages/list_from.h"

#include "messages/message_list.h"
#include "screen/services.h"

void show_list_from(Context& ctx, std::uint16_t first) {
    draw_page(message_list(ctx), first);
    ctx.list.current_message = first;
    if (first != 0)
        paint_bar(ctx.console, list_left, list_first_row, list_width, ctx.colors.list_bar);
}
