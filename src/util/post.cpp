// post: a new message from a file or standard input, laid out as the editor lays out typed
// text and stored by the same append as the full-screen program's Save.
#include <memory>

#include "util/input_file.h"
#include "util/local_clock.h"
#include "util/message_fields.h"
#include "util/post_text.h"
#include "util/text_layout.h"
#include "util/text_match.h"
#include "util/writable_base.h"
#include "util/write_commands.h"

namespace {

constexpr std::size_t longest_input = std::size_t{1} << 20;  // far more than 30 lines hold

struct PostOptions {
    std::string to, from, subject;
    bool is_private = false;
    bool lossy = false;
    std::string file = "-";
    MessageHeader header;  // the message as the options and the text make it
    TextGrid grid;
};

/// A header text from its option, refused rather than cut when it is longer than its field.
template <std::size_t N>
void set_field(std::array<char, N>& field, const std::string& utf8, const char* option,
               bool required, bool lossy) {
    const std::string bytes = post_field_to_cp437(utf8, option, lossy);
    if (required && bytes.empty())
        throw UsageError(std::string(option) + " NAME takes a name, not an empty text");
    if (bytes.size() > N - 1)
        throw UsageError(std::string(option) + ": " + std::to_string(bytes.size()) +
                         " characters, more than the " + std::to_string(N - 1) +
                         " the field holds");
    set_header_text(field, bytes);
}

/// The text without the UTF-8 byte-order mark some editors put at its start: it marks the
/// encoding and is no character of the message.
std::string_view without_byte_order_mark(std::string_view text) {
    constexpr std::string_view mark = "\xEF\xBB\xBF";
    return text.substr(0, mark.size()) == mark ? text.substr(mark.size()) : text;
}

/// The message from the options and the text, refused before the base is looked at.
void prepare_post(PostOptions& options) {
    MessageHeader& header = options.header;
    set_field(header.to, options.to, "--to", true, options.lossy);
    set_field(header.from, options.from, "--from", true, options.lossy);
    set_field(header.re, options.subject, "--subject", false, options.lossy);
    header.flags = options.is_private ? MSG_PRIVATE : 0;
    const std::string text =
        post_text_to_cp437(without_byte_order_mark(read_input_file(
                               options.file, longest_input, "a message can be (30 lines of 67)")),
                           options.lossy);
    LayoutFailure layout;
    if (!lay_out_text(text, options.grid, layout))
        throw UtilError(exit_status::usage,
                        "The text does not fit the editor's 30 lines: it overflows at line " +
                            std::to_string(layout.line) + " of the text");
}

int run_post(UtilContext& ctx, PostOptions& options, WritableBase& writable) {
    MessageHeader& header = options.header;
    FileFailure failure;
    if (!append_message(writable.base, header, options.grid, local_now(), failure))
        throw_file_failure(writable.base, "The message was not saved", failure);
    if (ctx.json) {
        Json doc = base_json(writable.base);
        doc["posted"] = header_json(header.number, header);
        doc["messages"] = Json::array({doc["posted"]});
        ctx.out.write(doc.dump() + "\n");
    } else {
        ctx.out.write(std::to_string(header.number) + "\n");
    }
    // A script told only of the failed output would post the message again.
    flush_after_change(ctx.out, "message " + std::to_string(header.number) + " was posted");
    return exit_status::done;
}

}  // namespace

WriteSteps add_post_options(CLI::App& command, UtilContext& ctx) {
    auto options = std::make_shared<PostOptions>();
    command.add_option("--to", options->to, "To (at most 30 characters)")
        ->required()
        ->type_name("NAME");
    command.add_option("--from", options->from, "From (at most 30 characters)")
        ->required()
        ->type_name("NAME");
    command.add_option("--subject", options->subject, "Re (at most 36 characters)")
        ->required()
        ->type_name("TEXT");
    command.add_flag("--private", options->is_private, "Mark the message private");
    command.add_flag("--lossy", options->lossy,
                     "Put '?' for a character with no code page 437 form, in the text and in --to, "
                     "--from, --subject");
    command.add_option("FILE", options->file, "The text in UTF-8; - or none: standard input");
    return {[options]() -> std::optional<int> {
                prepare_post(*options);
                return std::nullopt;
            },
            [&ctx, options](WritableBase& writable) { return run_post(ctx, *options, writable); }};
}
