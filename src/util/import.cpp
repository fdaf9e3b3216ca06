// import: the messages of a JSON export appended in order, renumbered from the base's count
// + 1, every other byte of their records and bodies as exported.
#include <memory>

#include "msgbase/file_io.h"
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

/// The bodies then the records, written behind the files' ends; the lengths to cut back to.
struct Appending {
    MessageBase& base;
    off_t text_start;
    off_t header_start;
};

/// Renumbers each record and points it at its body's place behind the text file's end.
std::string placed_records(const std::vector<ImportedMessage>& messages, const Appending& at,
                           unsigned first_number) {
    std::string records;
    records.reserve(messages.size() * header_record_size);
    std::uint64_t offset = static_cast<std::uint64_t>(at.text_start);
    for (std::size_t i = 0; i < messages.size(); ++i) {
        MessageHeader header = decode_header(messages[i].record);
        header.number = static_cast<std::uint16_t>(first_number + i);
        header.body_offset = static_cast<std::uint32_t>(offset);
        header.body_length = static_cast<std::uint16_t>(messages[i].body.size());
        offset += messages[i].body.size();
        const HeaderBytes bytes = encode_header(header);
        records.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }
    return records;
}

void refuse_when_too_large(const MessageBase& base, const std::vector<ImportedMessage>& messages,
                           off_t text_start) {
    std::uint64_t text = static_cast<std::uint64_t>(text_start);
    for (const ImportedMessage& m : messages) text += m.body.size();
    if (base.message_count + messages.size() > max_message_count)
        throw UtilError(exit_status::usage, "the base holds " + with_commas(base.message_count) +
                                                " messages: " + with_commas(messages.size()) +
                                                " more would pass 65,535; nothing was imported");
    if (text > max_text_file_size)
        throw UtilError(exit_status::usage, "the message text file would pass 2 GB; nothing was imported");
}

/// Body before header: every body written and flushed before any record that points at one.
/// On a failure both files are cut back to where they ended, so nothing half-written stays.
void append_all(const Appending& at, const std::vector<ImportedMessage>& messages, const std::string& records) {
    const FileOps& ops = system_file_ops();
    std::string bodies;
    for (const ImportedMessage& m : messages) bodies += m.body;
    const bool text_written = write_all(ops, at.base.text_file, bodies.data(), bodies.size(), at.text_start) &&
                              ops.sync(at.base.text_file) == 0;
    const bool written = text_written &&
                         write_all(ops, at.base.header_file, records.data(), records.size(), at.header_start) &&
                         ops.sync(at.base.header_file) == 0;
    if (written) return;
    const int error = errno ? errno : EIO;
    ops.truncate(at.base.header_file, at.header_start);
    ops.truncate(at.base.text_file, at.text_start);
    ops.sync(at.base.header_file);
    ops.sync(at.base.text_file);
    const std::string& path = text_written ? at.base.header_path : at.base.text_path;
    throw UtilError(exit_status::unreadable,
                    "Cannot write " + path + ": " + plain_reason(error) + "; nothing was imported");
}

int run_import(UtilContext& ctx, const ImportOptions& options) {
    const auto messages = parse_export(read_input_file(options.file, longest_export, "an export can be"),
                                       options.file == "-" ? "standard input" : options.file);
    WritableBase writable(ctx);
    MessageBase& base = writable.base;
    unsigned first = 0;
    {
        const CommandLock lock(base, options.write.wait_seconds);
        refuse_damaged_base(base);
        const Appending at{base, static_cast<off_t>(open_file_size(base.text_file)),
                           static_cast<off_t>(base.message_count) * static_cast<off_t>(header_record_size)};
        refuse_when_too_large(base, messages, at.text_start);
        first = base.message_count + 1u;
        append_all(at, messages, placed_records(messages, at, first));
        if (!count_messages(base)) base.message_count = static_cast<std::uint16_t>(first - 1 + messages.size());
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
