#include "shell/operations.h"

#include "messages/composer.h"
#include "messages/message_list.h"
#include "messages/viewer.h"
#include "tools/compress.h"
#include "tools/find.h"
#include "tools/help.h"

namespace {

void help(Context& ctx) {
    show_help(ctx.console);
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
    {help, false, false},          {view_message, false, true},      {reply_message, true, true},
    {add_new_message, true, true}, {mark_deleted, false, false},     {mark_private, false, false},
    {find_message, true, true},    {compress_messages, true, false},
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
