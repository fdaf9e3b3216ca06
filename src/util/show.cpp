// show N...: each message as the viewer shows it.
#include <memory>
#include <vector>

#include "util/message_text.h"
#include "util/opened_base.h"
#include "util/positions.h"
#include "util/read_commands.h"

namespace {

// The positions stay plain strings here; run_show parses them, because that takes the message
// count of the opened base.
struct ShowOptions {
    std::vector<std::string> positions;
};

int run_show(UtilContext& ctx, const ShowOptions& options) {
    apply_raw_option(ctx, ctx.out);
    OpenedBase opened(ctx);
    const auto ranges = parse_positions(options.positions, opened.base.message_count, "show");
    // All ranges are checked before the first message is read, so a position past the end is
    // refused before any message is written.
    refuse_past_end(ranges, opened.base.message_count);
    BodyTexts bodies(opened);
    const auto json = messages_document(ctx, opened);
    bool first = true;
    for (unsigned n : each_position(ranges)) {
        const MessageHeader header = read_header_at(opened, n);
        const BodyLines lines = bodies.lines(header);
        if (json) {
            json->add_text(header_json_text(n, header, {{"lines", text_lines_json(lines)}}));
            continue;
        }
        // The blank line goes between messages: with three shown, it comes before the second and
        // the third.
        if (!first) ctx.out.write('\n');
        first = false;
        write_message_as_text(ctx.out, header, lines);
    }
    if (json) json->finish();
    return exit_status::done;
}

}  // namespace

void add_show_command(CLI::App& app, UtilContext& ctx) {
    // Shared because the parser fills positions and the callback reads them after this function
    // has returned; the pointer captured by the callback keeps them alive.
    auto options = std::make_shared<ShowOptions>();
    CLI::App& command = add_command(app, ctx, "show",
                                    "Each message as the viewer shows it: the header lines, "
                                    "then the text in the editor's lines");
    command
        .add_option("N", options->positions,
                    std::string("Messages by position, 1 the first: ") + positions_syntax)
        ->required()
        ->type_name("N...");
    add_raw_option(command, ctx);
    command.callback([&ctx, options] { ctx.status = run_show(ctx, *options); });
}
