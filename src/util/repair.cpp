// repair: the conservative fix for each error check reports, written as a new pair by
// Compress's copy, flush and rename. Messages keep their numbers, order and flags (unless
// --renumber); a base with nothing to mend is left as it is, byte for byte.
#include <memory>

#include "msgbase/base_lock.h"
#include "msgbase/compress_files.h"
#include "util/backup.h"
#include "util/compress_preview.h"
#include "util/hints.h"
#include "util/holders.h"
#include "util/message_fields.h"
#include "util/opened_base.h"
#include "util/pair_outcome.h"
#include "util/progress.h"
#include "util/repair_plan.h"
#include "util/writable_base.h"
#include "util/write_commands.h"

namespace {

struct RepairOptions {
    bool dry_run = false, yes = false;
    std::string backup_dir;
    unsigned keep_backups = 0;
    bool renumber = false;
    std::string leftovers_words;  // what the look for a cut-off Compress found and did
};

/// What a cut-off Compress left, and what start-up does with it, in words; empty for none.
std::string leftovers_fix(CompressLeftovers leftovers) {
    switch (leftovers) {
        case CompressLeftovers::none:
            return {};
        case CompressLeftovers::both_copies:
            return "the copies of a Compress cut off before it replaced a file: removed, as "
                   "papyron's "
                   "start-up removes them (the base is the old one, whole)";
        case CompressLeftovers::header_copy_fitting:
            return "a Compress, restore or repair cut off between its two renames: finished, as "
                   "papyron's start-up finishes it";
        case CompressLeftovers::header_copy_not_fitting:
            return "PCHDR.TMP is left alone without PCMSG.TMP and does not fit the text file: "
                   "papyron's start-up leaves it, and so does repair";
        case CompressLeftovers::text_copy_only:
            return "PCMSG.TMP is left by a Compress cut off before its header copy existed: "
                   "removed, as papyron's start-up removes it (the base is whole)";
    }
    return {};
}

/// Finishes or clears a cut-off Compress as start-up does, under the lock; what it found.
CompressLeftovers recover_leftovers(MessageBase& base, bool dry_run, double wait_seconds) {
    const CompressLeftovers found = find_compress_leftovers(base);
    if (dry_run || found == CompressLeftovers::none) return found;
    const LockDeadline deadline(base, wait_seconds);
    const BaseWriteLock lock(base);
    deadline.throw_if_gave_up();
    if (!lock.held()) return found;
    recover_interrupted_compress(base);
    if (find_compress_leftovers(base) == CompressLeftovers::header_copy_not_fitting)
        throw UtilError(
            exit_status::unreadable,
            "PCHDR.TMP is left beside the base without PCMSG.TMP and does not fit the "
            "text file, so neither papyron nor repair can tell which pair it belongs to: "
            "move it aside by hand, then run repair again");
    return found;
}

/// The fixes, as done or (preview) as they would be.
void write_fixes(UtilContext& ctx, const MessageBase& base, const std::vector<RepairFix>& fixes,
                 const RepairOptions& options, bool repaired, const std::string& backup = {}) {
    const bool dry_run = preview_only(options.dry_run, options.yes);
    if (ctx.json) {
        Json list = Json::array();
        for (const RepairFix& fix : fixes)
            list.push_back({{"record", fix.record ? Json(fix.record) : Json(nullptr)},
                            {"kind", fix.kind},
                            {"message", fix.text}});
        Json doc = base_json(base);
        doc.update({{"dry_run", dry_run},
                    {"repaired", repaired},
                    {"fixes", list},
                    {"backup", backup.empty() ? Json(nullptr) : Json(backup)}});
        ctx.out.write(doc.dump() + "\n");
        return;
    }
    for (const RepairFix& fix : ctx.details() ? fixes : std::vector<RepairFix>{})
        ctx.out.write(std::string(dry_run ? "would fix: " : "fixed: ") +
                      (fix.record ? "record " + std::to_string(fix.record) + ": " : "") + fix.text +
                      "\n");
    if (fixes.empty())
        ctx.out.write("repair: nothing to mend: the base is left as it is\n");
    else
        ctx.out.write(
            dry_run ? "repair:" + nothing_changed_words(options.dry_run).substr(1) + "\n"
                    : "repair: done; " + quoted_command(base, "check") + " now finds no error" +
                          (backup.empty() ? std::string() : "; the files before are in " + backup) +
                          "\n");
}

void refuse_what_cannot_be_mended(const MessageBase& base, const RepairPlan& plan, bool renumber) {
    if (plan.too_many_records)
        throw UtilError(exit_status::unreadable,
                        sentence_start(refusal_words(FileRefusal::header_file_overfull)) +
                            " and repair drops no message: nothing was changed");
    if (plan.new_text_size > max_text_file_size)
        throw UtilError(exit_status::unreadable,
                        "With each body copied apart, " +
                            refusal_words(FileRefusal::text_file_too_long) +
                            ": nothing was changed");
    if (!plan.numbered_in_order && !renumber)
        throw UtilError(
            exit_status::unreadable,
            "The messages are not numbered 1 to N, as a mended pair must be (a start of "
            "papyron after a cut-off finishes only such a pair): " +
                quoted_command(base, "repair --renumber") +
                " numbers them "
                "1 to N as it mends the base; nothing was changed");
}

/// The backup of the pair about to be replaced, under the lock; refused first, leaving no
/// backup, while another program keeps a file open.
std::string back_up_before_repair(MessageBase& base, const RepairOptions& options) {
    if (options.backup_dir.empty()) return {};
    refuse_held_files(base);
    return back_up_base(base, options.backup_dir);
}

RepairFix leftovers_fixed(const RepairOptions& options) {
    return {0, "compress_unfinished", options.leftovers_words};
}

/// The plan, with what was done about a cut-off Compress first; rewrite: whether the pair
/// itself needs mending.
RepairPlan plan_with_leftovers(MessageBase& base, const RepairOptions& options, bool& rewrite) {
    RepairPlan plan = plan_repair(base);
    rewrite = !plan.fixes.empty();
    if (!options.leftovers_words.empty())
        plan.fixes.insert(plan.fixes.begin(), leftovers_fixed(options));
    return plan;
}

/// A cut-off Compress finished or cleared first, as start-up would, under a lock of its own
/// before the base is opened; then a preview's whole run, or nothing to go on to the repair.
std::optional<int> repair_first(UtilContext& ctx, RepairOptions& options) {
    const bool preview = preview_only(options.dry_run, options.yes);
    MessageBase located;
    locate_for(ctx, located);
    const CompressLeftovers leftovers = recover_leftovers(located, preview, ctx.wait_seconds);
    options.leftovers_words = leftovers_fix(leftovers);
    if (!preview) return std::nullopt;
    if (leftovers == CompressLeftovers::header_copy_fitting) {
        // The pair that finishing leaves is whole by the very test that lets start-up finish it.
        return run_preview(ctx, options.dry_run, "mend it", [&] {
            write_fixes(ctx, located, {leftovers_fixed(options)}, options, false);
            return true;
        });
    }
    OpenedBase opened(ctx);
    bool rewrite = false;
    const RepairPlan plan = plan_with_leftovers(opened.base, options, rewrite);
    return run_preview(ctx, options.dry_run, "mend it", [&] {
        if (rewrite) refuse_what_cannot_be_mended(opened.base, plan, options.renumber);
        write_fixes(ctx, opened.base, plan.fixes, options, false);
        return !plan.fixes.empty();
    });
}

int run_repair(UtilContext& ctx, const RepairOptions& options, WritableBase& writable) {
    MessageBase& base = writable.base;
    bool rewrite = false;
    const RepairPlan plan = plan_with_leftovers(base, options, rewrite);
    if (!rewrite) {
        write_fixes(ctx, base, plan.fixes, options, !plan.fixes.empty());
        if (!options.leftovers_words.empty())
            flush_after_change(ctx.out, "the copies of a cut-off Compress were dealt with");
        return exit_status::done;
    }
    refuse_what_cannot_be_mended(base, plan, options.renumber);
    const std::string backup = back_up_before_repair(base, options);
    Progress progress(!ctx.quiet, "Repairing",
                      open_file_size(base, base.header_file) + open_file_size(base, base.text_file),
                      "bytes");
    const CountingCompressOps ops([&progress](std::uint64_t bytes) { progress.advance(bytes); });
    const ReplaceOutcome outcome = write_repaired_base(base, options.renumber, ops);
    refuse_unless_replaced(base, outcome, {"repair", "repaired"});
    const unsigned removed = remove_older_backups(base, options.backup_dir, options.keep_backups);
    flush_after_change(ctx.out, "the base was repaired", [&] {
        write_fixes(ctx, base, plan.fixes, options, true, backup);
        if (removed > 0 && !ctx.json)
            ctx.out.write("repair: " + counted(removed, "older backup") + " removed\n");
    });
    return carried_status(ctx, outcome.not_carried, outcome.old_pair_kept);
}

}  // namespace

WriteSteps add_repair_options(CLI::App& command, UtilContext& ctx) {
    auto options = std::make_shared<RepairOptions>();
    auto* dry_run = add_preview_flags(command, options->dry_run, options->yes, "Print each fix",
                                      "Mend the base");
    add_backup_options(
        command, options->backup_dir, options->keep_backups,
        "First copy both files, flushed to disk, into a dated directory in DIR (for restore)")
        ->excludes(dry_run);
    command.add_flag("--renumber", options->renumber,
                     "Number the messages 1 to N (order and marks kept)");
    return {
        [&ctx, options] { return repair_first(ctx, *options); },
        [&ctx, options](WritableBase& writable) { return run_repair(ctx, *options, writable); }};
}
