// mark: the Delete and Private marks of given messages, the same write as D and P in the
// list, under the same lock.
#include <memory>

#include "util/flag_changes.h"
#include "util/message_fields.h"
#include "util/positions.h"
#include "util/writable_base.h"
#include "util/write_commands.h"

namespace {

struct MarkOptions {
    std::vector<std::string> messages;  // N or A-B, positions from 1
    bool deleted = false, undeleted = false, is_private = false, is_public = false;
    WriteOptions write;
};

struct MarkRule {
    std::uint8_t bit;
    bool set;
    const char* words;  // for the summary: "marked deleted"
};

MarkRule rule_of(const MarkOptions& options) {
    if (options.deleted) return {MSG_DELETED, true, "marked for deletion"};
    if (options.undeleted) return {MSG_DELETED, false, "no longer marked for deletion"};
    if (options.is_private) return {MSG_PRIVATE, true, "marked private"};
    return {MSG_PRIVATE, false, "made public"};
}

int run_mark(UtilContext& ctx, const MarkOptions& options) {
    const MarkRule rule = rule_of(options);
    WritableBase writable(ctx);
    MessageBase& base = writable.base;
    const CommandLock lock(base, options.write.wait_seconds);
    refuse_damaged_base(base, Overlaps::allowed);
    std::vector<FlagChange> changes;
    unsigned unchanged = 0;
    const auto ranges = parse_positions(options.messages, base.message_count, "mark");
    refuse_past_end(ranges, base.message_count);
    for (const unsigned n : each_position(ranges)) {
        HeaderBytes record;
        if (!read_header(base, n, record))
            throw UtilError(exit_status::unreadable, "Cannot read record " + std::to_string(n) +
                                                         " of the header file " + base.header_path);
        const std::uint8_t old_flags = record[header_field::flags_at];
        const std::uint8_t new_flags = rule.set ? old_flags | rule.bit : old_flags & ~rule.bit;
        if (new_flags == old_flags)
            ++unchanged;
        else
            changes.push_back({n, old_flags, static_cast<std::uint8_t>(new_flags)});
    }
    write_flag_changes(base, changes);
    if (ctx.json) {
        Json doc = base_json(base.header_path, base.text_path);
        Json changed = Json::array();
        for (const FlagChange& change : changes) changed.push_back(change.position);
        doc["changed"] = changed;
        doc["already"] = unchanged;
        ctx.out.write(doc.dump() + "\n");
    } else {
        ctx.out.write(with_commas(changes.size()) + (changes.size() == 1 ? " message " : " messages ") +
                      rule.words + (unchanged ? " (" + with_commas(unchanged) + (unchanged == 1 ? " already was)" : " already were)") : "") + "\n");
    }
    return exit_status::done;
}

}  // namespace

void add_mark_command(CLI::App& app, UtilContext& ctx) {
    auto options = std::make_shared<MarkOptions>();
    CLI::App& command = add_command(app, ctx, "mark",
                                    "Set or clear the Delete or Private mark of messages, as D "
                                    "and P do in the list");
    command.add_option("N", options->messages, std::string("Messages by position, 1 the first: ") + positions_syntax)
        ->required()
        ->type_name("N...");
    // Four flags, exactly one given: checked here rather than by a parser's option group,
    // whose texts ("[Option Group: ...]") are not the tool's.
    const struct {
        const char* name;
        bool* flag;
        const char* help;
    } marks[] = {{"--deleted", &options->deleted, "Mark for deletion"},
                 {"--undeleted", &options->undeleted, "Clear the mark for deletion"},
                 {"--private", &options->is_private, "Mark private"},
                 {"--public", &options->is_public, "Clear the private mark"}};
    for (const auto& mark : marks) command.add_flag(mark.name, *mark.flag, mark.help);
    command.parse_complete_callback([options] {
        const int given = options->deleted + options->undeleted + options->is_private + options->is_public;
        if (given != 1)
            throw CLI::ValidationError(given == 0 ? "mark needs one of --deleted, --undeleted, --private or --public"
                                                  : "mark takes only one of --deleted, --undeleted, --private and --public");
    });
    add_wait_option(command, options->write);
    command.callback([&ctx, options] { ctx.status = run_mark(ctx, *options); });
}
