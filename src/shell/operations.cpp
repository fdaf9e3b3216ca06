#include "shell/operations.h"

#include "messages/composer.h"
#include "messages/message_list.h"
#include "messages/viewer.h"
#include "screen/services.h"
#include "shell/main_screen.h"
#include "tools/compress.h"
#include "tools/find.h"
#include "tools/help.h"

namespace {

void help(Context& ctx) {
    show_help(ctx.console);
}
// R in the viewer goes on as R in the menu does, for the message the viewer showed last.
void view(Context& ctx) {
    if (view_message(ctx) == ViewEnd::reply) run_menu_item(ctx, menu_reply);
}
void add_new_message(Context& ctx) {
    add_message(ctx, std::nullopt, std::nullopt, ' ');
}
void mark_deleted(Context& ctx) {
    toggle_mark(message_list(ctx), MSG_DELETED, 'D', 78);
}
void mark_private(Context& ctx) {
    toggle_mark(message_list(ctx), MSG_PRIVATE, 'P', 76);
}

struct Item {
    Operation run;
    bool moves_list;
    bool blanks_status;
};

// Help, View, Reply, Add, Delete, Private, Find, Compress.
constexpr Item items[] = {
    {help, false, false},         {view, false, true},
    {reply_message, true, true},  {add_new_message, true, true},
    {mark_deleted, false, false}, {mark_private, false, false},
    {find_message, true, true},   {compress_messages, true, false},
};

}  // namespace

Operation menu_operation(int item) {
    return items[item].run;
}
bool operation_moves_list(int item) {
    return items[item].moves_list;
}
bool operation_blanks_status(int item) {
    return items[item].blanks_status;
}

void run_menu_item(Context& ctx, int item) {
    highlight_menu_item(ctx, item);
    if (operation_blanks_status(item)) show_status(ctx.console);
    menu_operation(item)(ctx);
    if (operation_moves_list(item)) recompute_current_row(ctx.list);
    // A write that failed after finding another instance's Compress leaves the page stale.
    redraw_if_replaced(message_list(ctx));
}
