// list: one line per message, the main screen's row with the fields whole.
#include <algorithm>
#include <memory>
#include <vector>

#include "util/dates.h"
#include "util/filter.h"
#include "util/message_fields.h"
#include "util/message_text.h"
#include "util/opened_base.h"
#include "util/read_commands.h"

namespace {

struct ListOptions {
    FilterOptions filter;
    std::string sort = "position";
    bool wide = false;  // --wide: the whole fields on a terminal too
};

/// The positions of the messages that pass, by date and time: 8 bytes a message, the key
/// above the position, so that equal dates keep file order and undated messages come last.
std::vector<std::uint64_t> by_date(OpenedBase& opened, const MessageFilter& filter) {
    std::vector<std::uint64_t> order;
    scan_messages(opened, filter.first(), filter.last(), [&](const ScannedMessage& message) {
        if (!filter.matches(message.position, message.header)) return;
        const auto key =
            date_time_key(header_text(message.header.date), header_text(message.header.time));
        const std::uint64_t rank =
            key ? static_cast<std::uint64_t>(*key) : (std::uint64_t{1} << 47) - 1;
        order.push_back(rank << 16 | message.position);
    });
    std::sort(order.begin(), order.end());
    return order;
}

int run_list(UtilContext& ctx, const ListOptions& options) {
    apply_raw_option(ctx, ctx.out);
    OpenedBase opened(ctx);
    const MessageFilter filter(options.filter, opened.base.message_count);
    unsigned matched = 0;
    const auto json = messages_document(ctx, opened);
    // On a terminal the lines fit its width under a heading; to a file or a pipe they are
    // whole. Only the presentation differs: the same messages, the same status.
    const bool fitted = !json && ctx.details() && !options.wide && ctx.out.is_terminal();
    const ListWidths widths = fitted ? list_widths_for(ctx.out.columns()) : ListWidths{};
    if (fitted) write_list_heading(ctx.out, widths);
    const auto show = [&](unsigned position, const MessageHeader& header) {
        ++matched;
        if (json)
            json->add_text(header_json_text(position, header));
        else if (ctx.details())
            write_list_line(ctx.out, header, widths);
    };
    if (options.sort == "date") {
        for (const std::uint64_t entry : by_date(opened, filter)) {
            const unsigned position = entry & 0xFFFF;
            show(position, read_header_at(opened, position));
        }
    } else {
        scan_messages(opened, filter.first(), filter.last(), [&](const ScannedMessage& message) {
            if (filter.matches(message.position, message.header))
                show(message.position, message.header);
        });
    }
    if (json) json->finish({{"matched", matched}});
    if (!ctx.details()) ctx.out.write(counted(matched, "message") + "\n");
    return matched > 0 ? exit_status::done : exit_status::nothing;
}

}  // namespace

void add_list_command(CLI::App& app, UtilContext& ctx) {
    auto options = std::make_shared<ListOptions>();
    CLI::App& command = add_command(
        app, ctx, "list", "One line per message: number, To, From, Re, date, time, P and D marks");
    add_filter_options(command, options->filter);
    command
        .add_option("--sort", options->sort,
                    "position (file order, the default) or date (undated messages last)")
        ->check(CLI::IsMember({"position", "date"}));
    command.add_flag("--wide", options->wide,
                     "On a terminal too, the whole fields (as to a file or a pipe), no heading");
    add_raw_option(command, ctx);
    command.callback([&ctx, options] { ctx.status = run_list(ctx, *options); });
}
