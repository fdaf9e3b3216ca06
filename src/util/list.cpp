// list: one line per message, the main screen's row with the fields whole.
#include <memory>

#include "util/filter.h"
#include "util/message_fields.h"
#include "util/message_text.h"
#include "util/opened_base.h"
#include "util/read_commands.h"

namespace {

struct ListOptions {
    FilterOptions filter;
};

int run_list(UtilContext& ctx, const ListOptions& options) {
    apply_raw_option(ctx, ctx.out);
    OpenedBase opened(ctx);
    const MessageFilter filter(options.filter, opened.base.message_count);
    unsigned matched = 0;
    const auto json = messages_document(ctx, opened);
    scan_messages(opened, filter.first(), filter.last(), [&](const ScannedMessage& message) {
        if (!filter.matches(message.header)) return;
        ++matched;
        if (json)
            json->add_text(header_json_text(message.position, message.header));
        else
            write_list_line(ctx.out, message.header);
    });
    if (json) json->finish({{"matched", matched}});
    return matched > 0 ? exit_status::done : exit_status::nothing;
}

}  // namespace

void add_list_command(CLI::App& app, UtilContext& ctx) {
    auto options = std::make_shared<ListOptions>();
    CLI::App& command = add_command(app, ctx, "list", "One line per message: number, To, From, Re, date, time, P and D marks");
    add_filter_options(command, options->filter);
    add_raw_option(command, ctx);
    command.callback([&ctx, options] { ctx.status = run_list(ctx, *options); });
}
