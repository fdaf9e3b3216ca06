// mark: the Delete and Private marks of given messages, the same write as D and P in the
// list, under the same lock.
#include <memory>
#include <optional>

#include "util/flag_changes.h"
#include "util/message_fields.h"
#include "util/opened_base.h"
#include "util/positions.h"
#include "util/writable_base.h"
#include "util/write_commands.h"

namespace {

struct MarkOptions {
    std::vector<std::string> messages;  // N or A-B, positions from 1
    bool deleted = false, undeleted = false, is_private = false, is_public = false;
    bool dry_run = false, yes = false;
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

/// The positions named, each once; a UsageError for one past the base's end.
std::vector<unsigned> positions_named(const MarkOptions& options, unsigned count) {
    const auto ranges = parse_positions(options.messages, count, "mark");
    refuse_past_end(ranges, count);
    return each_position(ranges);
}

/// The flag changes the named messages need, read from their records; how many already had
/// the mark in unchanged.
std::vector<FlagChange> changes_for(MessageBase& base, const std::vector<unsigned>& positions,
                                    const MarkRule& rule, unsigned& unchanged) {
    std::vector<FlagChange> changes;
    unchanged = 0;
    for (const unsigned n : positions) {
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
    return changes;
}

/// "2 messages marked for deletion (1 already was)", or "would be" in a preview.
std::string summary_of(const MarkRule& rule, std::size_t changed, unsigned unchanged,
                       bool preview) {
    std::string text =
        counted(changed, "message") + " " + (preview ? "would be " : "") + rule.words;
    if (unchanged) text += " (" + counted(unchanged, "", "already was", "already were") + ")";
    return text;
}

void report_marks(UtilContext& ctx, const MessageBase& base, const std::vector<FlagChange>& changes,
                  unsigned unchanged, const MarkRule& rule, std::optional<bool> dry_run) {
    if (ctx.json) {
        Json doc = base_json(base);
        Json changed = Json::array();
        for (const FlagChange& change : changes) changed.push_back(change.position);
        doc["dry_run"] = dry_run.has_value();
        doc["changed"] = changed;
        doc["already"] = unchanged;
        ctx.out.write(doc.dump() + "\n");
        return;
    }
    std::string text = summary_of(rule, changes.size(), unchanged, dry_run.has_value());
    if (dry_run) text += nothing_changed_words(*dry_run);
    ctx.out.write(text + "\n");
}

/// What would change, read without the lock, and whether anything would; nothing for a
/// single message without --dry-run, which mark changes without --yes, as D and P do.
std::optional<bool> preview_marks(UtilContext& ctx, const MarkOptions& options,
                                  const MarkRule& rule) {
    OpenedBase opened(ctx);
    const std::vector<unsigned> positions = positions_named(options, opened.base.message_count);
    // A single message is marked at once: its base is looked at under the lock.
    if (!options.dry_run && positions.size() <= 1) return std::nullopt;
    refuse_damaged_base(opened.base, Overlaps::allowed);
    unsigned unchanged = 0;
    const auto changes = changes_for(opened.base, positions, rule, unchanged);
    report_marks(ctx, opened.base, changes, unchanged, rule, options.dry_run);
    return !changes.empty();
}

/// A preview's whole run, or nothing where mark changes the messages.
std::optional<int> mark_preview(UtilContext& ctx, const MarkOptions& options) {
    if (options.yes) return std::nullopt;
    const auto would_change = preview_marks(ctx, options, rule_of(options));
    if (!would_change) return std::nullopt;
    return run_preview(ctx, options.dry_run, "mark them", [&] { return *would_change; });
}

int run_mark(UtilContext& ctx, const MarkOptions& options, WritableBase& writable) {
    const MarkRule rule = rule_of(options);
    MessageBase& base = writable.base;
    unsigned unchanged = 0;
    const auto changes =
        changes_for(base, positions_named(options, base.message_count), rule, unchanged);
    write_flag_changes(base, changes);
    flush_after_change(ctx.out, summary_of(rule, changes.size(), unchanged, false),
                       [&] { report_marks(ctx, base, changes, unchanged, rule, std::nullopt); });
    return exit_status::done;
}

}  // namespace

WriteSteps add_mark_options(CLI::App& command, UtilContext& ctx) {
    auto options = std::make_shared<MarkOptions>();
    command
        .add_option("N", options->messages,
                    std::string("Messages by position, 1 the first: ") + positions_syntax)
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
        const int given =
            options->deleted + options->undeleted + options->is_private + options->is_public;
        if (given != 1)
            throw CLI::ValidationError(
                given == 0
                    ? "mark needs one of --deleted, --undeleted, --private or --public"
                    : "mark takes only one of --deleted, --undeleted, --private and --public");
    });
    add_preview_flags(command, options->dry_run, options->yes, "Say what would change",
                      "Change more than one message");
    return {[&ctx, options] { return mark_preview(ctx, *options); },
            [&ctx, options](WritableBase& writable) { return run_mark(ctx, *options, writable); }};
}
