// compress: the menu's Compress from the shell, with a preview and a backup to go back to.
#include <memory>

#include "msgbase/compact_pair.h"
#include "util/compress_job.h"
#include "util/compress_preview.h"
#include "util/message_fields.h"
#include "util/message_text.h"
#include "util/opened_base.h"
#include "util/pair_outcome.h"
#include "util/writable_base.h"
#include "util/write_commands.h"

namespace {

struct CompressOptions {
    bool dry_run = false, yes = false;
    std::string backup_dir;
    unsigned keep_backups = 0;
};

/// The messages a Compress would drop and the bytes it would free; reads only.
bool preview_compress(UtilContext& ctx, bool dry_run) {
    // The base is opened for reading and damage is refused first, since the estimate would be
    // worked out from headers that can't be relied on.
    OpenedBase opened(ctx);
    refuse_damaged_base(opened.base);
    CompressEstimate estimate(opened.header_size, opened.text_size);
    auto document = messages_json(ctx, opened.base, {{"dry_run", true}});
    unsigned dropped = 0;
    scan_messages(opened, 1, opened.base.message_count, [&](const ScannedMessage& message) {
        // Each message goes to the estimate, which leaves out the deleted ones itself, so this
        // stands before the early return.
        estimate.add(message.header);
        if (!(message.header.flags & MSG_DELETED)) return;
        ++dropped;
        if (document)
            document->add(header_json(message.position, message.header));
        else if (ctx.details())
            write_list_line(ctx.out, message.header);
    });
    // Asked of the base rather than judged from the number dropped, because compress_base decides
    // by the same function; preview and real run then agree on whether files are left alone.
    const bool would_change = compress_would_change(opened.base);
    if (document) {
        Json tail = freed_json(estimate);
        tail["left_alone"] = !would_change;
        document->finish(tail);
    } else {
        ctx.out.write(counted(dropped, "message") + " marked for deletion would go; " +
                      (would_change ? freed_words(estimate)
                                    : std::string("a Compress would leave the files as they are")) +
                      nothing_changed_words(dry_run) + "\n");
    }
    return would_change;
}

// nullopt means this is no preview and the writing step should follow; a value is the exit status
// of a preview that has run.
std::optional<int> compress_preview(UtilContext& ctx, const CompressOptions& options) {
    if (!preview_only(options.dry_run, options.yes)) return std::nullopt;
    return run_preview(ctx, options.dry_run, "compress the base",
                       [&] { return preview_compress(ctx, options.dry_run); });
}

// The base is changed before a word is written, so a failure to write the output can't undo it.
// That is why flush_after_change is told what was done, in words that differ when the files were
// left alone.
int run_compress(UtilContext& ctx, const CompressOptions& options, WritableBase& writable) {
    const CompressReport report =
        compress_base(writable.base, {options.backup_dir, options.keep_backups, !ctx.quiet});
    if (ctx.json) {
        Json doc = base_json(writable.base);
        doc.update(compress_json(report));
        ctx.out.write(doc.dump() + "\n");
    } else {
        ctx.out.write(compress_summary(report));
    }
    flush_after_change(ctx.out, report.left_alone ? "the files were left as they were"
                                                  : "the base was compressed");
    // The status depends on what compress_files reported as not carried over and on whether the
    // old pair was kept.
    return carried_status(ctx, report.not_carried, report.old_pair_kept);
}

}  // namespace

// Returns the preview step and the writing step. They run after parsing, and both lambdas share
// the options through the pointer. A backup directory can't be combined with the dry-run flag, as
// a preview makes no backup.
WriteSteps add_compress_options(CLI::App& command, UtilContext& ctx) {
    auto options = std::make_shared<CompressOptions>();
    auto* dry_run = add_preview_flags(command, options->dry_run, options->yes,
                                      "Show what would go and the bytes freed", "Compress");
    add_backup_options(command, options->backup_dir, options->keep_backups,
                       "First copy both files, flushed to disk, into a dated directory in DIR "
                       "(for restore)")
        ->excludes(dry_run);
    return {
        [&ctx, options] { return compress_preview(ctx, *options); },
        [&ctx, options](WritableBase& writable) { return run_compress(ctx, *options, writable); }};
}
