// purge: marks for deletion by age, by count and by the list's text filters, with a preview
// of what it would mark and free, and an optional Compress afterwards.
#include <algorithm>
#include <cstring>
#include <memory>

#include "msgbase/compact_pair.h"
#include "util/backup.h"
#include "util/base_damage.h"
#include "util/compress_job.h"
#include "util/compress_preview.h"
#include "util/flag_changes.h"
#include "util/holders.h"
#include "util/local_clock.h"
#include "util/message_fields.h"
#include "util/message_text.h"
#include "util/opened_base.h"
#include "util/pair_outcome.h"
#include "util/parse_errors.h"
#include "util/purge_rules.h"
#include "util/writable_base.h"
#include "util/write_commands.h"

namespace {

struct PurgeOptions {
    std::optional<unsigned> older_than;
    std::string before;
    std::optional<unsigned> keep_last, max_messages;
    bool keep_private = false;
    FilterOptions filter;  // --to, --from, --subject
    bool dry_run = false, yes = false, compress = false;
    std::string backup_dir;
    unsigned keep_backups = 0;
    PurgeRules rules;  // from the options, before the base is looked at
};

PurgeRules rules_of(const PurgeOptions& options) {
    PurgeRules rules;
    if (options.older_than) {
        const DateTime now = local_now();
        rules.older_than_key = days_before({now.year, now.month, now.day}, *options.older_than);
    }
    if (!options.before.empty()) {
        const auto date = parse_date_argument(options.before);
        if (!date)
            throw UsageError("--before: \"" + options.before +
                             "\" is not a date (YYYY-MM-DD or MM/DD/YY)");
        rules.before_key = date->key();
    }
    rules.keep_last = options.keep_last;
    rules.max_messages = options.max_messages;
    rules.keep_private = options.keep_private;
    const bool filters = !options.filter.to.empty() || !options.filter.from.empty() ||
                         !options.filter.subject.empty();
    if (!rules.older_than_key && !rules.before_key && !rules.keep_last && !rules.max_messages &&
        !filters)
        throw UsageError(
            "purge needs a rule: --older-than, --before, --keep-last, --max-messages, "
            "--to, --from or --subject");
    return rules;
}

/// Bodies that overlap stop only a purge that goes on to compress (the marks alone are safe).
Overlaps overlaps_for(const PurgeOptions& options) {
    return options.compress ? Overlaps::refused : Overlaps::allowed;
}

/// The look for damage comes before everything else: a text that cannot be used is told
/// only for a base that is not damaged.
MessageFilter filter_for(const MessageBase& base, const FilterOptions& options, Overlaps overlaps) {
    try {
        return MessageFilter(options, base.message_count);
    } catch (const UsageError&) {
        refuse_damaged_base(base, overlaps);
        throw;
    }
}

/// What the rules need of every message, in the one read of the header file that also looks
/// for the damage every write command refuses; each record's fields decoded only as far as
/// the rules look at them.
std::vector<PurgeEntry> read_entries(const MessageBase& base, const FilterOptions& options,
                                     const PurgeRules& rules, std::uint64_t text_size,
                                     Overlaps overlaps) {
    const MessageFilter filter = filter_for(base, options, overlaps);
    const EntryFields fields{rules.older_than_key || rules.before_key,
                             !filter.takes_every_header()};
    DamageScan damage(base);
    std::vector<PurgeEntry> entries;
    entries.reserve(base.message_count);
    MessageHeader header;
    if (!visit_record_runs(base, 1, base.message_count,
                           [&](unsigned first, const std::uint8_t* records, unsigned count) {
                               for (unsigned i = 0; i < count; ++i) {
                                   decode_fields(records + i * header_record_size, fields, header);
                                   damage.add(first + i, header);
                                   entries.push_back(
                                       purge_entry(header, filter, text_size, fields));
                               }
                           }))
        refuse_damage(base, damage.finish_after_read_failure(errno), overlaps);
    refuse_damage(base, damage.finish(), overlaps);
    return entries;
}

/// The marks, the messages they fall on (in text or JSON) and what a Compress would free.
class PurgeReport {
  public:
    PurgeReport(UtilContext& ctx, const MessageBase& base, bool preview, std::uint64_t header_size,
                std::uint64_t text_size)
        : ctx_(ctx),
          preview_(preview),
          estimate_(header_size, text_size),
          document_(messages_json(ctx, base, {{"dry_run", preview}})) {}

    /// What a Compress would keep once the marks are made.
    void count(const std::vector<PurgeEntry>& entries, const PurgeDecision& decision) {
        for (unsigned n = 1; n <= entries.size(); ++n)
            if (!(entries[n - 1].flags & MSG_DELETED) && !decision.marked[n])
                estimate_.add_kept(entries[n - 1].text_bytes);
    }
    /// A marked message, from its record as stored: the line as the list shows it once marked.
    void list(unsigned position, const std::uint8_t* record) {
        if (document_) {
            HeaderBytes bytes;
            std::memcpy(bytes.data(), record, bytes.size());
            MessageHeader header = decode_header(bytes);
            header.flags |= MSG_DELETED;
            document_->add(header_json(position, header));
        } else if (ctx_.details()) {
            write_list_record(ctx_.out, record, MSG_DELETED);
        }
    }
    void finish(const PurgeDecision& decision, bool dry_run, const Json& compressed) {
        if (document_) {
            Json tail = {{"marked", decision.marked_count}, {"undated", decision.undated}};
            tail.update(freed_json(estimate_));
            tail["compress"] = compressed;
            document_->finish(tail);
            return;
        }
        const unsigned n = decision.marked_count;
        std::string text = (preview_ ? counted(n, "message") + " would be marked"
                                     : counted(n, "message", "was marked", "were marked")) +
                           " for deletion";
        if (decision.undated)
            text += " (" + with_commas(decision.undated) + " spared: a date that does not parse)";
        // Going on to compress, the compress line that follows says what was freed.
        if (compressed.is_null()) text += "; " + freed_words(estimate_);
        if (preview_) text += nothing_changed_words(dry_run);
        ctx_.out.write(text + "\n");
    }

  private:
    UtilContext& ctx_;
    bool preview_;
    CompressEstimate estimate_;
    std::unique_ptr<JsonArrayDocument> document_;
};

/// What a Compress would free, from the entries, and the marked messages listed, read again
/// from the header file (in memory by now) from the first marked to the last.
void report_marks(PurgeReport& report, const MessageBase& base,
                  const std::vector<PurgeEntry>& entries, const PurgeDecision& decision) {
    report.count(entries, decision);
    const auto& marked = decision.marked;
    const auto first = std::find(marked.begin(), marked.end(), true);
    if (first == marked.end()) return;
    const auto last = std::find(marked.rbegin(), marked.rend(), true);
    const auto first_n = static_cast<unsigned>(first - marked.begin());
    const auto last_n = static_cast<unsigned>(marked.rend() - last - 1);
    if (!visit_record_runs(base, first_n, last_n,
                           [&](unsigned first, const std::uint8_t* records, unsigned count) {
                               for (unsigned i = 0; i < count; ++i) {
                                   if (marked[first + i])
                                       report.list(first + i, records + i * header_record_size);
                               }
                           }))
        throw_read_failure("header file", base.header_path, errno);
}

bool preview_purge(UtilContext& ctx, const PurgeOptions& options, const PurgeRules& rules) {
    OpenedBase opened(ctx);
    const std::vector<PurgeEntry> entries =
        read_entries(opened.base, options.filter, rules, opened.text_size, overlaps_for(options));
    const PurgeDecision decision = decide_purge(entries, rules);
    PurgeReport report(ctx, opened.base, true, opened.header_size, opened.text_size);
    report_marks(report, opened.base, entries, decision);
    report.finish(decision, options.dry_run, nullptr);
    return decision.marked_count > 0 || options.compress;
}

std::vector<FlagChange> marks_of(const std::vector<PurgeEntry>& entries,
                                 const PurgeDecision& decision) {
    std::vector<FlagChange> changes;
    for (unsigned n = 1; n <= entries.size(); ++n)
        if (decision.marked[n])
            changes.push_back({n, entries[n - 1].flags,
                               static_cast<std::uint8_t>(entries[n - 1].flags | MSG_DELETED)});
    return changes;
}

/// "15 messages were marked for deletion": what a failure after the marks has to say.
std::string marks_words(std::size_t count) {
    return counted(count, "message", "was", "were") + " marked for deletion";
}

/// Under the command's lock, everything that can refuse comes before the first mark: the look
/// for damage, the programs that keep the files open (for the Compress), the backup, and the
/// listing handed to the output. Whether a Compress would leave the base as it is once the
/// marks are made goes into compressed.left_alone (the lock held since, nothing can change it).
std::unique_ptr<PurgeReport> mark_for_purge(UtilContext& ctx, const PurgeOptions& options,
                                            MessageBase& base, PurgeDecision& decision,
                                            CompressReport& compressed) {
    const std::vector<PurgeEntry> entries =
        read_entries(base, options.filter, options.rules, open_file_size(base, base.text_file),
                     overlaps_for(options));
    decision = decide_purge(entries, options.rules);
    auto report =
        std::make_unique<PurgeReport>(ctx, base, false, open_file_size(base, base.header_file),
                                      open_file_size(base, base.text_file));
    print_before_change([&] { report_marks(*report, base, entries, decision); });
    // A night with nothing to mark on a base a Compress would leave as it is writes nothing,
    // and needs neither the files to itself nor a backup.
    const bool compress_changes =
        options.compress && (decision.marked_count > 0 || compress_would_change(base));
    compressed.left_alone = !compress_changes;
    if (compress_changes) refuse_held_files(base);
    flush_before_change(ctx.out);
    if (!options.backup_dir.empty() && compress_changes)
        compressed.backup = back_up_base(base, options.backup_dir);
    write_flag_changes(base, marks_of(entries, decision));
    return report;
}

std::optional<int> purge_preview(UtilContext& ctx, PurgeOptions& options) {
    options.rules = rules_of(options);
    if (!preview_only(options.dry_run, options.yes)) return std::nullopt;
    return run_preview(ctx, options.dry_run,
                       options.compress ? "mark them and compress the base" : "mark them",
                       [&] { return preview_purge(ctx, options, options.rules); });
}

int run_purge(UtilContext& ctx, const PurgeOptions& options, WritableBase& writable) {
    MessageBase& base = writable.base;
    PurgeDecision decision;
    CompressReport compressed;
    const auto report = mark_for_purge(ctx, options, base, decision, compressed);
    std::string changed = marks_words(decision.marked_count);
    if (!compressed.backup.empty())
        changed += " (the files before are in " + compressed.backup + ")";
    if (!options.compress) {
        flush_after_change(ctx.out, changed, [&] { report->finish(decision, false, nullptr); });
        return exit_status::done;
    }
    try {
        if (compressed.left_alone)
            leave_uncompressed(base, compressed);
        else
            compress_prepared(base, compressed, !ctx.quiet);
    } catch (const UtilError& e) {
        throw UtilError(e.status(), changed + ", but the base was not compressed: " + e.what());
    }
    if (!compressed.left_alone)
        measure_compressed(base, compressed, changed + " and the base compressed");
    compressed.backups_removed =
        remove_older_backups(base, options.backup_dir, options.keep_backups);
    flush_after_change(ctx.out, changed + " and the base compressed", [&] {
        report->finish(decision, false, compress_json(compressed));
        if (!ctx.json) ctx.out.write(compress_summary(compressed));
    });
    return carried_status(ctx, compressed.not_carried, compressed.old_pair_kept);
}

}  // namespace

WriteSteps add_purge_options(CLI::App& command, UtilContext& ctx) {
    auto options = std::make_shared<PurgeOptions>();
    command
        .add_option("--older-than", options->older_than,
                    "Mark messages dated more than DAYS days ago")
        ->type_name("DAYS");
    command
        .add_option("--before", options->before,
                    "Mark messages dated before DATE (YYYY-MM-DD or MM/DD/YY)")
        ->type_name("DATE")
        ->check(non_empty_value("a date"));
    command
        .add_option("--keep-last", options->keep_last,
                    "Keep the newest N of the messages the rules take")
        ->type_name("N");
    command
        .add_option("--max-messages", options->max_messages,
                    "Mark the oldest until at most N messages are left unmarked")
        ->type_name("N");
    command.add_flag("--keep-private", options->keep_private, "Never mark a private message");
    command.add_option("--to", options->filter.to, "Only messages whose To contains TEXT")
        ->type_name("TEXT");
    command.add_option("--from", options->filter.from, "Only messages whose From contains TEXT")
        ->type_name("TEXT");
    command
        .add_option("--subject", options->filter.subject, "Only messages whose Re contains TEXT")
        ->type_name("TEXT");
    auto* dry_run = add_preview_flags(
        command, options->dry_run, options->yes,
        "Show what would be marked and the bytes a Compress would free", "Mark them");
    auto* compress =
        command.add_flag("--compress", options->compress, "Run Compress after the marks");
    add_backup_options(
        command, options->backup_dir, options->keep_backups,
        "With --compress: back up both files into a dated directory in DIR before the "
        "first mark (for restore)")
        ->needs(compress)
        ->excludes(dry_run);
    return {[&ctx, options] { return purge_preview(ctx, *options); },
            [&ctx, options](WritableBase& writable) { return run_purge(ctx, *options, writable); }};
}
