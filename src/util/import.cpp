// import: the messages of a JSON export appended in order, renumbered from the base's count
// + 1, every other byte of their records and bodies as exported; or the messages of an mbox
// file in the base's form. The file is read as a stream and appended in runs, each under the
// lock and flushed once.
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <unordered_map>

#include "util/duplicate_index.h"
#include "util/import_json.h"
#include "util/mbox_import.h"
#include "util/message_fields.h"
#include "util/opened_base.h"
#include "util/progress.h"
#include "util/read_ahead.h"
#include "util/writable_base.h"
#include "util/write_commands.h"

namespace {

struct ImportOptions {
    std::string file;
    std::string format = "json";
    MailConversion mail;  // --lossy and --truncate, for an mbox
    bool dry_run = false, yes = false;
    bool allow_duplicates = false;
    std::unique_ptr<InputStream> input;  // opened first, before the base is looked at
};

/// What went in so far, for the report and for a failure's message.
struct Imported {
    std::size_t count = 0;
    std::size_t skipped = 0;       // exact duplicates of messages in the base
    std::size_t cut = 0;           // mails that --truncate cut to fit
    unsigned first = 0, last = 0;  // positions of the first and last message that went in

    std::string went_in() const {
        if (count == 0) return "nothing was imported";
        return "the " + counted(count, "message") + " before it went in, whole (" +
               std::to_string(first) + " to " + std::to_string(last) + ")";
    }
};

/// Each message's content_hash_of, by which duplicates are found: worked out where the run
/// is read, beside the writing of the run before it.
std::vector<std::uint64_t> content_hashes(const ImportedRun& run) {
    std::vector<std::uint64_t> hashes;
    hashes.reserve(run.size());
    for (std::size_t i = 0; i < run.size(); ++i)
        hashes.push_back(content_hash_of(decode_header(run.record(i)), run.body(i)));
    return hashes;
}

/// A run as the file layer appends it, with each message's content hash (none when
/// duplicates are let in).
struct StoredRun {
    std::vector<StoredMessage> messages;
    std::vector<std::uint64_t> hashes;
};

/// The run as the file layer appends it, without the messages the base holds already (those
/// earlier in the run included, found by their hash, hashes[i] the hash of run[i]);
/// duplicates null: every message.
StoredRun stored_run(const ImportedRun& run, const std::vector<std::uint64_t>& hashes,
                     DuplicateIndex* duplicates, Imported& imported) {
    StoredRun stored;
    stored.messages.reserve(run.size());
    std::unordered_multimap<std::uint64_t, std::size_t> in_run;  // hash: index in stored
    for (std::size_t i = 0; i < run.size(); ++i) {
        const MessageHeader header = decode_header(run.record(i));
        const auto body = run.body(i);
        if (duplicates) {
            const std::uint64_t hash = hashes[i];
            const auto [first, last] = in_run.equal_range(hash);
            const bool earlier = std::any_of(first, last, [&](const auto& at) {
                const StoredMessage& held = stored.messages[at.second];
                return same_content(held.header, held.body, header, body);
            });
            if (earlier || duplicates->holds(hash, header, body)) {
                ++imported.skipped;
                continue;
            }
            in_run.emplace(hash, stored.messages.size());
            stored.hashes.push_back(hash);
        }
        stored.messages.push_back({header, body});
    }
    return stored;
}

/// A run as the reading handed it over, with how far into the input it had read by then and
/// its messages' content hashes (none when duplicates are let in).
struct ReadRun {
    ImportedRun messages;
    std::uint64_t offset = 0;
    std::vector<std::uint64_t> hashes;
};

/// A run that does not fit: a full base or text file is exit 3, as for every command.
void refuse_when_too_large(const MessageBase& base, std::size_t run_size,
                           const Imported& imported) {
    if (base.message_count + run_size <= max_message_count) return;
    throw UtilError(exit_status::unreadable,
                    "The base holds " + with_commas(base.message_count) + " messages: message " +
                        with_commas(imported.count + (max_message_count - base.message_count) + 1) +
                        " of the export would pass 65,535; " + imported.went_in());
}

/// One run under the lock (the base was looked at for damage when it was set up), appended
/// by the file layer as board-safe as one message is.
void append_run(WritableBase& writable, const ImportOptions& options, ReadRun& run,
                Imported& imported, std::optional<DuplicateIndex>& duplicates) {
    MessageBase& base = writable.base;
    const CommandLock lock(base, writable.deadline());
    if (run.messages.empty()) return;
    if (!duplicates && !options.allow_duplicates) duplicates.emplace(base);
    auto [stored, hashes] =
        stored_run(run.messages, run.hashes, duplicates ? &*duplicates : nullptr, imported);
    if (stored.empty()) return;
    refuse_when_too_large(base, stored.size(), imported);
    FileFailure failure;
    if (!append_stored_run(base, stored, failure)) {
        const bool full = failure.path.empty();  // the file layer's refusals name no file
        throw UtilError(exit_status::unreadable,
                        "Message " + with_commas(imported.count + 1) +
                            " of the export was not imported (" + failure.reason() +
                            (full ? "" : ", " + failure.path) + "); " + imported.went_in());
    }
    if (imported.count == 0) imported.first = stored.front().header.number;
    imported.last = stored.back().header.number;
    imported.count += stored.size();
    if (duplicates)
        for (std::size_t i = 0; i < stored.size(); ++i)
            duplicates->add(hashes[i], stored[i].header.number);
}

void report_import(UtilContext& ctx, const MessageBase& base, const Imported& imported,
                   std::optional<bool> dry_run) {
    if (ctx.json) {
        Json doc = base_json(base);
        doc["dry_run"] = dry_run.has_value();
        doc["imported"] = imported.count;
        doc["first"] = imported.count == 0 ? Json(nullptr) : Json(imported.first);
        doc["last"] = imported.count == 0 ? Json(nullptr) : Json(imported.last);
        doc["skipped"] = imported.skipped;
        doc["cut"] = imported.cut;
        ctx.out.write(doc.dump() + "\n");
        return;
    }
    std::string text = dry_run ? "would import " : "imported ";
    if (imported.count == 0)
        text += "no messages";
    else
        text += counted(imported.count, "message") + " as " + std::to_string(imported.first) +
                " to " + std::to_string(imported.last);
    if (imported.skipped > 0)
        text += "; " + with_commas(imported.skipped) + " already in the base, skipped";
    if (imported.cut > 0) text += "; " + with_commas(imported.cut) + " cut to fit (--truncate)";
    if (dry_run) text += nothing_changed_words(*dry_run);
    ctx.out.write(text + "\n");
}

/// Reads the file in its format, calling on_run for each run of messages; cut counts the
/// mails --truncate cut.
void read_messages(const ImportOptions& options, InputStream& input, std::size_t& cut,
                   const RunHandler& on_run) {
    if (options.format == "mbox")
        read_mbox_messages(input, options.mail, on_run, cut);
    else
        read_export(input, on_run);
}

/// What an import would append, the export read through and checked as the import checks
/// it, without the lock and without a write.
bool preview_import(UtilContext& ctx, const ImportOptions& options, InputStream& input) {
    OpenedBase opened(ctx);
    refuse_damaged_base(opened.base, Overlaps::allowed);
    Imported imported;
    std::optional<DuplicateIndex> duplicates;
    if (!options.allow_duplicates) duplicates.emplace(opened.base);
    std::uint64_t text = open_file_size(opened.base, opened.base.text_file);
    read_messages(options, input, imported.cut, [&](ImportedRun& run) {
        const auto stored =
            stored_run(run, duplicates ? content_hashes(run) : std::vector<std::uint64_t>{},
                       duplicates ? &*duplicates : nullptr, imported);
        for (const StoredMessage& m : stored.messages) text += m.body.size();
        imported.count += stored.messages.size();
    });
    if (opened.base.message_count + imported.count > max_message_count)
        throw UtilError(exit_status::unreadable,
                        "The base holds " + with_commas(opened.base.message_count) +
                            " messages: " + with_commas(imported.count) +
                            " more would pass 65,535; nothing was imported");
    if (text > max_text_file_size)
        throw UtilError(exit_status::unreadable,
                        sentence_start(refusal_words(FileRefusal::text_file_too_long)) +
                            "; nothing was imported");
    imported.first = opened.base.message_count + 1u;
    imported.last = imported.first + static_cast<unsigned>(imported.count) - 1;
    report_import(ctx, opened.base, imported, options.dry_run);
    return imported.count > 0;
}

std::optional<int> import_preview(UtilContext& ctx, ImportOptions& options) {
    if (options.format != "mbox" && (options.mail.lossy || options.mail.truncate))
        throw UsageError(std::string(options.mail.lossy ? "--lossy" : "--truncate") +
                         " goes only with --format mbox");
    options.input = std::make_unique<InputStream>(options.file);
    if (!preview_only(options.dry_run, options.yes)) return std::nullopt;
    return run_preview(ctx, options.dry_run, "import them",
                       [&] { return preview_import(ctx, options, *options.input); });
}

int run_import(UtilContext& ctx, const ImportOptions& options, WritableBase& writable) {
    InputStream& input = *options.input;
    Imported imported;
    std::optional<DuplicateIndex> duplicates;
    // An mbox says nothing of its count: its bytes read are the measure.
    const bool mbox = options.format == "mbox";
    Progress progress(!ctx.quiet, "Importing",
                      mbox ? input.size().value_or(0) : exported_count_at_end(input),
                      mbox ? "bytes" : "messages");
    std::size_t cut = 0;  // counted on the reading thread, taken once it has ended
    try {
        // The next run is read while this one is written and flushed.
        read_ahead<ReadRun>(
            [&](const std::function<void(ReadRun&)>& hand_over) {
                read_messages(options, input, cut, [&](ImportedRun& run) {
                    ReadRun read{std::move(run), input.offset(), {}};
                    if (!options.allow_duplicates) read.hashes = content_hashes(read.messages);
                    hand_over(read);
                });
            },
            [&](ReadRun& read) {
                append_run(writable, options, read, imported, duplicates);
                progress.set(mbox ? read.offset : imported.count + imported.skipped);
            });
        imported.cut = cut;
    } catch (const UtilError& error) {
        progress.clear();
        // A refusal of the export's text: say what went in before it.
        if (imported.count == 0 || error.status() != exit_status::usage) throw;
        throw UtilError(error.status(), std::string(error.what()) + "; " + imported.went_in());
    }
    progress.clear();
    report_import(ctx, writable.base, imported, std::nullopt);
    flush_after_change(ctx.out, counted(imported.count, "message", "was", "were") + " imported");
    return exit_status::done;
}

}  // namespace

WriteSteps add_import_options(CLI::App& command, UtilContext& ctx) {
    auto options = std::make_shared<ImportOptions>();
    command.add_option("FILE", options->file, "The export or mbox file; - for standard input")
        ->required()
        ->type_name("FILE");
    command.add_option("--format", options->format, "json (default: an export) or mbox")
        ->check(CLI::IsMember({"json", "mbox"}));
    command.add_flag("--lossy", options->mail.lossy,
                     "With --format mbox: '?' for a character with no code page 437 form");
    command.add_flag("--truncate", options->mail.truncate,
                     "With --format mbox: cut a field or text that does not fit, not refuse it");
    add_preview_flags(command, options->dry_run, options->yes, "Say what would be imported",
                      "Import them");
    command.add_flag("--allow-duplicates", options->allow_duplicates,
                     "Import a message even when the base holds one with the same fields and text");
    return {
        [&ctx, options] { return import_preview(ctx, *options); },
        [&ctx, options](WritableBase& writable) { return run_import(ctx, *options, writable); }};
}
