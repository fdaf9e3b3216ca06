// import: the messages of a JSON export appended in order, renumbered from the base's count
// + 1, every other byte of their records and bodies as exported.
#include <memory>
#include <optional>

#include "util/import_json.h"
#include "util/input_file.h"
#include "util/message_fields.h"
#include "util/opened_base.h"
#include "util/writable_base.h"
#include "util/write_commands.h"

namespace {

constexpr std::size_t longest_export = std::size_t{4} << 30;

struct ImportOptions {
    std::string file;
    bool dry_run = false, yes = false;
    WriteOptions write;
};

/// A base or a text file that would pass the format's limits is full: exit 3, as for post.
void refuse_when_too_large(const MessageBase& base, const std::vector<ImportedMessage>& messages) {
    std::uint64_t text = open_file_size(base.text_file);
    for (const ImportedMessage& m : messages) text += m.body.size();
    if (base.message_count + messages.size() > max_message_count)
        throw UtilError(exit_status::unreadable,
                        "The base holds " + with_commas(base.message_count) +
                            " messages: " + with_commas(messages.size()) +
                            " more would pass 65,535; nothing was imported");
    if (text > max_text_file_size)
        throw UtilError(exit_status::unreadable,
                        "The message text file would pass 2 GB; nothing was imported");
}

/// Each message by the file layer's append of a stored message, as a board's messages are
/// kept beside it: the body at the text file's end and flushed, then the record, numbered
/// from where it lands, with the body's place and length. A failure leaves the messages
/// before it in the base, whole, and none of the failed one.
void append_each(MessageBase& base, const std::vector<ImportedMessage>& messages) {
    for (std::size_t i = 0; i < messages.size(); ++i) {
        MessageHeader header = decode_header(messages[i].record);
        header.body_length = static_cast<std::uint16_t>(messages[i].body.size());
        FileFailure failure;
        const auto* body = reinterpret_cast<const std::uint8_t*>(messages[i].body.data());
        if (!append_stored_message(base, header, body, messages[i].body.size(), failure))
            throw UtilError(exit_status::unreadable,
                            "Message " + with_commas(i + 1) + " of the export was not imported (" +
                                failure.reason + (failure.path.empty() ? "" : ", " + failure.path) +
                                "); the " + with_commas(i) + " before it are in the base, whole");
    }
}

void report_import(UtilContext& ctx, const MessageBase& base, std::size_t count, unsigned first,
                   std::optional<bool> dry_run) {
    const unsigned last = first + static_cast<unsigned>(count) - 1;
    if (ctx.json) {
        Json doc = base_json(base.header_path, base.text_path);
        doc["dry_run"] = dry_run.has_value();
        doc["imported"] = count;
        doc["first"] = count == 0 ? Json(nullptr) : Json(first);
        doc["last"] = count == 0 ? Json(nullptr) : Json(last);
        ctx.out.write(doc.dump() + "\n");
        return;
    }
    std::string text = dry_run ? "would import " : "imported ";
    if (count == 0)
        text += "no messages";
    else
        text += with_commas(count) + (count == 1 ? " message" : " messages") + " as " +
                std::to_string(first) + " to " + std::to_string(last);
    if (dry_run) text += nothing_changed_words(*dry_run);
    ctx.out.write(text + "\n");
}

/// What an import would append, checked as the import checks it, without the lock.
bool preview_import(UtilContext& ctx, const ImportOptions& options,
                    const std::vector<ImportedMessage>& messages) {
    OpenedBase opened(ctx);
    refuse_damaged_base(opened.base, Overlaps::allowed);
    refuse_when_too_large(opened.base, messages);
    report_import(ctx, opened.base, messages.size(), opened.base.message_count + 1u,
                  options.dry_run);
    return !messages.empty();
}

int run_import(UtilContext& ctx, const ImportOptions& options) {
    const auto messages =
        parse_export(read_input_file(options.file, longest_export, "an export can be"),
                     options.file == "-" ? "standard input" : options.file);
    if (preview_only(options.dry_run, options.yes))
        return run_preview(ctx, options.dry_run, "import them",
                           [&] { return preview_import(ctx, options, messages); });
    WritableBase writable(ctx);
    MessageBase& base = writable.base;
    unsigned first = 0;
    {
        const CommandLock lock(base, options.write.wait_seconds);
        refuse_damaged_base(base, Overlaps::allowed);
        refuse_when_too_large(base, messages);
        first = base.message_count + 1u;
        append_each(base, messages);
    }
    report_import(ctx, base, messages.size(), first, std::nullopt);
    flush_after_change(ctx.out, with_commas(messages.size()) + " messages were imported");
    return exit_status::done;
}

}  // namespace

void add_import_command(CLI::App& app, UtilContext& ctx) {
    auto options = std::make_shared<ImportOptions>();
    CLI::App& command = add_command(app, ctx, "import",
                                    "Append the messages of a JSON export (export --format json), "
                                    "renumbered from the base's count + 1");
    command.add_option("FILE", options->file, "The export; - for standard input")
        ->required()
        ->type_name("FILE.json");
    add_preview_flags(command, options->dry_run, options->yes, "Say what would be imported",
                      "Import them");
    add_wait_option(command, options->write);
    command.callback([&ctx, options] { ctx.status = run_import(ctx, *options); });
}
