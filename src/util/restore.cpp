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
#include "util/progress.h"
#include "util/writable_base.h"
#include "util/write_commands.h"

namespace {

struct RestoreOptions {
    std::string backup;
    bool dry_run = false, yes = false;
    WriteOptions write;
};

struct PairSize {
    std::uint64_t messages, header_bytes, text_bytes;
};

/// A pair's size from its paths; none when a file is not there.
std::optional<PairSize> pair_size(const MessageBase& base) {
    struct stat header, text;
    if (stat(base.header_path.c_str(), &header) != 0 || stat(base.text_path.c_str(), &text) != 0)
        return std::nullopt;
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
    BackupPair(const BackupPair&) = delete;
    BackupPair& operator=(const BackupPair&) = delete;
    MessageBase pair;
};

/// The base to restore into: its files are created when missing, since the backup takes
/// their place whole.
class RestoredBase {
  public:
    explicit RestoredBase(const UtilContext& ctx) {
        locate_for(ctx, base);
        FileFailure failure;
        if (!open_message_base(base, failure)) throw_open_failure(base, failure);
    }
    ~RestoredBase() { close_message_base(base); }
    RestoredBase(const RestoredBase&) = delete;
    RestoredBase& operator=(const RestoredBase&) = delete;
    MessageBase base;
};

void report_failure(const MessageBase& base, const CompressOutcome& outcome) {
    if (outcome.result == CompressResult::unfinished)
        throw UtilError(exit_status::unreadable,
                        "The restore stopped after replacing the text file (" +
                            outcome.failure.reason() + "): " + finish_step(base));
    throw_file_failure(base, "Nothing was restored, the base is as it was", outcome.failure);
}

int run_restore(UtilContext& ctx, const RestoreOptions& options) {
    const BackupPair backup(options.backup);
    MessageBase located;
    locate_for(ctx, located);
    const std::string replaces =
        "the backup " + options.backup + " (" + pair_words(backup.pair) +
        ") in place of the base in " +
        (located.directory_prefix.empty() ? std::string(".") : located.directory_prefix) + " (" +
        pair_words(located) + ")";
    if (preview_only(options.dry_run, options.yes))
        return run_preview(ctx, options.dry_run, "put it in place", [&] {
            if (ctx.json) {
                const Json now = pair_json(located);
                Json doc = {{"header_file", located.header_path},
                            {"text_file", located.text_path},
                            {"message_count", now.is_null() ? Json(0) : now["message_count"]},
                            {"dry_run", true},
                            {"restored_from", options.backup},
                            {"backup", pair_json(backup.pair)},
                            {"replaced", now}};
                ctx.out.write(doc.dump() + "\n");
            } else {
                ctx.out.write("would put " + replaces + nothing_changed_words(options.dry_run) +
                              "\n");
            }
            return true;
        });
    RestoredBase target(ctx);
    MessageBase& base = target.base;
    refuse_held_files(base);
    const LockDeadline deadline(base, options.write.wait_seconds);
    if (!ctx.json && ctx.details()) ctx.out.write("putting " + replaces + "\n");
    flush_before_change(ctx.out);
    const auto size = pair_size(backup.pair);
    Progress progress(!ctx.quiet, "Restoring", size ? size->header_bytes + size->text_bytes : 0,
                      "bytes");
    const CountingCompressOps ops([&progress](std::uint64_t bytes) { progress.advance(bytes); });
    const CompressOutcome outcome = put_backup_in_place(base, backup.pair, ops);
    deadline.throw_if_gave_up();
    if (!outcome.holders.empty()) throw_files_held(outcome.holders);
    if (outcome.result != CompressResult::compressed) report_failure(base, outcome);
    if (ctx.json) {
        Json doc = base_json(base);
        doc["restored_from"] = options.backup;
        doc["message_count"] = base.message_count;
        ctx.out.write(doc.dump() + "\n");
    } else {
        ctx.out.write("restored: " + pair_words(base) + "\n");
    }
    flush_after_change(ctx.out, "the backup " + options.backup + " was put in place");
    return exit_status::done;
}

}  // namespace

void add_restore_command(CLI::App& app, UtilContext& ctx) {
    auto options = std::make_shared<RestoreOptions>();
    CLI::App& command = add_command(app, ctx, "restore",
                                    "Put a backup made by compress --backup back in place of both "
                                    "files, never leaving a half-restored base");
    command
        .add_option("BACKUP", options->backup,
                    "The backup's directory (DIR/pcplus-YYYYMMDD-HHMMSS)")
        ->required()
        ->type_name("DIR/BACKUP");
    add_preview_flags(command, options->dry_run, options->yes, "Say what it would replace",
                      "Put the backup in place");
    add_wait_option(command, options->write);
    command.callback([&ctx, options] { ctx.status = run_restore(ctx, *options); });
}
