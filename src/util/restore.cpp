// restore: a backup made by compress --backup put back in place of the message files, by
// the same copy, flush and rename as Compress, after saying what it replaces.
#include <sys/stat.h>

#include <memory>
#include <optional>

#include "msgbase/replace_files.h"
#include "util/backup.h"
#include "util/compress_preview.h"
#include "util/failure_words.h"
#include "util/hints.h"
#include "util/holders.h"
#include "util/message_fields.h"
#include "util/pair_outcome.h"
#include "util/parse_errors.h"
#include "util/progress.h"
#include "util/writable_base.h"
#include "util/write_commands.h"

namespace {

// Declared ahead because RestoreOptions holds a shared_ptr to it, which does not need the whole
// type.
class BackupPair;

// The command line fills the first three; restore_preview sets pair and replaces, which
// run_restore then relies on.
struct RestoreOptions {
    std::string backup;
    bool dry_run = false, yes = false;
    std::shared_ptr<const BackupPair> pair;  // opened first: a missing backup creates nothing
    std::string replaces;                    // "the backup ... in place of the base in ..."
};

struct PairSize {
    std::uint64_t messages, header_bytes, text_bytes;
};

/// A pair's size from its paths; none when a file is not there.
std::optional<PairSize> pair_size(const MessageBase& base) {
    struct stat header, text;
    const FileOps& ops = system_file_ops();
    // Any failure to look at either path gives none, not only a missing file.
    if (ops.path_status(base.header_path, header) != 0 ||
        ops.path_status(base.text_path, text) != 0)
        return std::nullopt;
    // The division counts whole records only: a partial record at the end adds to the bytes but
    // not to the messages.
    return PairSize{static_cast<std::uint64_t>(header.st_size) / header_record_size,
                    static_cast<std::uint64_t>(header.st_size),
                    static_cast<std::uint64_t>(text.st_size)};
}

/// "12 messages, 3,456 bytes".
std::string pair_words(const MessageBase& base) {
    const auto size = pair_size(base);
    if (!size) return "no message files yet";
    return counted(size->messages, "message") + ", " +
           with_commas(size->header_bytes + size->text_bytes) + " bytes";
}

/// {"message_count", "header_file_bytes", "text_file_bytes"}, or null when a file is not there.
Json pair_json(const MessageBase& base) {
    const auto size = pair_size(base);
    if (!size) return nullptr;
    return {{"message_count", size->messages},
            {"header_file_bytes", size->header_bytes},
            {"text_file_bytes", size->text_bytes}};
}

/// The backup's pair, opened for reading: a UtilError (3) when either file is missing.
class BackupPair {
  public:
    explicit BackupPair(const std::string& dir) {
        locate_message_files_in(pair, dir);
        FileFailure failure;
        if (!open_message_base_read_only(pair, failure)) throw_open_failure(pair, failure);
    }
    ~BackupPair() { close_message_base(pair); }
    // A copy would close the same open files a second time in its destructor, so the pair is
    // shared by pointer instead.
    BackupPair(const BackupPair&) = delete;
    BackupPair& operator=(const BackupPair&) = delete;
    MessageBase pair;
};

/// Whether the two paths name one file (by device and inode).
bool same_file(const std::string& one, const std::string& other) {
    struct stat first, second;
    const FileOps& ops = system_file_ops();
    // Inode numbers are unique only within one device, so both must agree. A path that cannot be
    // looked at equals nothing, which lets a base with no files yet pass.
    return ops.path_status(one, first) == 0 && ops.path_status(other, second) == 0 &&
           first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

/// A "backup" that is the base's own files (restore .) would be put over itself: refused.
void refuse_own_pair(const MessageBase& backup, const MessageBase& base, const std::string& dir) {
    // One shared file is enough to refuse, and a hard link to the base's file counts as that file.
    if (same_file(backup.header_path, base.header_path) ||
        same_file(backup.text_path, base.text_path))
        throw UtilError(exit_status::usage, "the backup " + dir +
                                                " holds the base's own message files, not a "
                                                "backup of them: nothing was restored");
}

// Runs ahead of run_restore, preview or not. The backup is opened before the base is located, so a
// backup that does not open ends the command first. An empty result means go on to the restore; a
// status means the preview was the whole run.
std::optional<int> restore_preview(UtilContext& ctx, RestoreOptions& options) {
    options.pair = std::make_shared<const BackupPair>(options.backup);
    const BackupPair& backup = *options.pair;
    MessageBase located;
    locate_for(ctx, located);
    refuse_own_pair(backup.pair, located, options.backup);
    // Put into words now, while the base's paths still lead to the old files: after the
    // replacement the same look would describe the restored pair.
    options.replaces =
        "the backup " + options.backup + " (" + pair_words(backup.pair) +
        ") in place of the base in " +
        (located.directory_prefix.empty() ? std::string(".") : located.directory_prefix) + " (" +
        pair_words(located) + ")";
    if (!preview_only(options.dry_run, options.yes)) return std::nullopt;
    return run_preview(ctx, options.dry_run, "put it in place", [&] {
        if (ctx.json) {
            const Json now = pair_json(located);
            // message_count and replaced describe the base as it stands, backup the pair that
            // would come in. With no message files yet, message_count is 0 and replaced is null.
            Json doc = {{"header_file", located.header_path},
                        {"text_file", located.text_path},
                        {"message_count", now.is_null() ? Json(0) : now["message_count"]},
                        {"dry_run", true},
                        {"restored_from", options.backup},
                        {"backup", pair_json(backup.pair)},
                        {"replaced", now}};
            ctx.out.write(doc.dump() + "\n");
        } else {
            ctx.out.write("would put " + options.replaces + nothing_changed_words(options.dry_run) +
                          "\n");
        }
        // A restore that gets this far has something to put in place, unlike a repair preview,
        // which returns false for an empty plan.
        return true;
    });
}

// Needs the pair and the words that restore_preview left in options; without that step the pointer
// below is null. The order matters: held files are refused before anything is printed or replaced,
// and success is reported only once the outcome has been checked.
int run_restore(UtilContext& ctx, const RestoreOptions& options, WritableBase& target) {
    const BackupPair& backup = *options.pair;
    MessageBase& base = target.base;
    refuse_held_files(base);
    if (!ctx.json && ctx.details()) ctx.out.write("putting " + options.replaces + "\n");
    flush_before_change(ctx.out);
    // Sizes the progress bar with both files of the backup, the bytes to be copied; if they cannot
    // be looked at, the total is 0 and the restore still goes on.
    const auto size = pair_size(backup.pair);
    Progress progress(!ctx.quiet, "Restoring", size ? size->header_bytes + size->text_bytes : 0,
                      "bytes");
    // Holds progress by reference, so it must be declared after it and be destroyed first.
    const CountingCompressOps ops([&progress](std::uint64_t bytes) { progress.advance(bytes); });
    const ReplaceOutcome outcome = put_backup_in_place(base, backup.pair, ops);
    refuse_unless_replaced(base, outcome, {"restore", "restored"});
    if (ctx.json) {
        Json doc = base_json(base);
        doc["restored_from"] = options.backup;
        doc["message_count"] = base.message_count;
        ctx.out.write(doc.dump() + "\n");
    } else {
        // pair_words looks at the paths afresh, so these figures are those of the files now in
        // place.
        ctx.out.write("restored: " + pair_words(base) + "\n");
    }
    flush_after_change(ctx.out, "the backup " + options.backup + " was put in place");
    return carried_status(ctx, outcome.not_carried, outcome.old_pair_kept);
}

}  // namespace

// Both steps hold the same shared options, which keeps them alive after this function returns and
// carries what the first step found to the second. ctx is held by reference and must outlive both
// steps.
WriteSteps add_restore_options(CLI::App& command, UtilContext& ctx) {
    auto options = std::make_shared<RestoreOptions>();
    command
        .add_option("BACKUP", options->backup,
                    "The backup's directory (DIR/pcplus-YYYYMMDD-HHMMSS)")
        ->required()
        ->type_name("DIR/BACKUP")
        ->check(non_empty_value("a backup's directory"));
    add_preview_flags(command, options->dry_run, options->yes, "Say what it would replace",
                      "Put the backup in place");
    return {[&ctx, options] { return restore_preview(ctx, *options); },
            [&ctx, options](WritableBase& target) { return run_restore(ctx, *options, target); }};
}
