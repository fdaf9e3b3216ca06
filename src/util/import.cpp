// import: the messages of a JSON export appended in order, renumbered from the base's count
// + 1, every other byte of their records and bodies as exported.
#include <memory>

#include "util/import_json.h"
#include "util/input_file.h"
#include "util/message_fields.h"
#include "util/writable_base.h"
#include "util/write_commands.h"

namespace {

constexpr std::size_t longest_export = std::size_t{4} << 30;

struct ImportOptions {
    std::string file;
    WriteOptions write;
};

void refuse_when_too_large(const MessageBase& base, const std::vector<ImportedMessage>& messages) {
    std::uint64_t text = open_file_size(base.text_file);
    for (const ImportedMessage& m : messages) text += m.body.size();
    if (base.message_count + messages.size() > max_message_count)
        throw UtilError(exit_status::usage, "The base holds " + with_commas(base.message_count) +
                                                " messages: " + with_commas(messages.size()) +
                                                " more would pass 65,535; nothing was imported");
    if (text > max_text_file_size)
        throw UtilError(exit_status::usage, "The message text file would pass 2 GB; nothing was imported");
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

int run_import(UtilContext& ctx, const ImportOptions& options) {
    const auto messages = parse_export(read_input_file(options.file, longest_export, "an export can be"),
                                       options.file == "-" ? "standard input" : options.file);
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
    const unsigned last = first + static_cast<unsigned>(messages.size()) - 1;
    if (ctx.json) {
        Json doc = base_json(base.header_path, base.text_path);
        doc["imported"] = messages.size();
        doc["first"] = messages.empty() ? Json(nullptr) : Json(first);
        doc["last"] = messages.empty() ? Json(nullptr) : Json(last);
        ctx.out.write(doc.dump() + "\n");
    } else {
        ctx.out.write(messages.empty() ? std::string("imported no messages\n")
                                       : "imported " + with_commas(messages.size()) +
                                             (messages.size() == 1 ? " message" : " messages") + " as " +
                                             std::to_string(first) + " to " + std::to_string(last) + "\n");
    }
    return exit_status::done;
}

}  // namespace

void add_import_command(CLI::App& app, UtilContext& ctx) {
    auto options = std::make_shared<ImportOptions>();
    CLI::App& command = add_command(app, ctx, "import",
                                    "Append the messages of a JSON export (export --format json), "
                                    "renumbered from the base's count + 1");
    command.add_option("FILE", options->file, "The export; - for standard input")->required()->type_name("FILE.json");
    add_wait_option(command, options->write);
    command.callback([&ctx, options] { ctx.status = run_import(ctx, *options); });
}
