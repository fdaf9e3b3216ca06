// list: one line per message, the main screen's row with the fields whole.
#include <memory>

#include "util/filter.h"
#include "util/message_fields.h"
#include "util/opened_base.h"
#include "util/read_commands.h"

namespace {

struct ListOptions {
    FilterOptions filter;
};

void write_list_line(Output& out, const ScannedMessage& message) {
    const MessageHeader& h = message.header;
    const bool raw = out.raw();
    std::string number = std::to_string(h.number);
    out.write(std::string(number.size() < 5 ? 5 - number.size() : 0, ' ') + number + ' ');
    out.cp437_padded(shown_field(h.to, raw), 30);
    out.write(' ');
    out.cp437_padded(shown_field(h.from, raw), 30);
    out.write(' ');
    out.cp437_padded(shown_field(h.re, raw), 36);
    out.write(' ');
    out.cp437_padded(shown_field(h.date, raw), 8);
    out.write(' ');
    out.cp437(shown_field(h.time, raw));
    std::string marks = flag_marks(h);
    marks.erase(marks.find_last_not_of(' ') + 1);
    if (!marks.empty()) out.write(std::string(" ") + marks);
    out.write('\n');
}

int run_list(UtilContext& ctx, const ListOptions& options) {
    apply_raw_option(ctx, ctx.out);
    OpenedBase opened(ctx);
    const MessageFilter filter(options.filter, opened.base.message_count);
    unsigned matched = 0;
    std::unique_ptr<JsonArrayDocument> json;
    if (ctx.json)
        json = std::make_unique<JsonArrayDocument>(
            ctx.out, base_json(opened.base.header_path, opened.base.text_path), "messages");
    scan_messages(opened, filter.first(), filter.last(), [&](const ScannedMessage& message) {
        if (!filter.matches(message.header)) return;
        ++matched;
        if (json)
            json->add(header_json(message.position, message.header));
        else
            write_list_line(ctx.out, message);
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
