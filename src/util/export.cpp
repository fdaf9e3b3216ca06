// export: the messages the list's filters take, as text, as an mbox file or as lossless JSON.
#include <memory>
#include <vector>

#include "util/base64.h"
#include "util/export_file.h"
#include "util/filter.h"
#include "util/mail_format.h"
#include "util/message_blocks.h"
#include "util/message_text.h"
#include "util/opened_base.h"
#include "util/progress.h"
#include "util/raw_text.h"
#include "util/read_commands.h"

namespace {

struct ExportOptions {
    std::string format = "text";
    std::string output;  // -o FILE; - or none: standard output
    bool output_given = false;
    bool with_text = false;
    FilterOptions filter;
};

constexpr const char* form_feed_line = "\f\n";

/// What one thread keeps from message to message: the zone's offsets, and for mbox what its
/// entries share.
struct ThreadKept {
    LocalOffsets offsets;
    MboxEntries mbox;
    MessageIdBatch ids;
};

/// Where one thread forms a block's messages: the block's text, an output that writes to it,
/// and what the thread keeps.
struct BlockSink {
    BlockOutput& block;
    std::string& text;
    Output& out;
    ThreadKept& kept;
};

/// Writes the messages in the chosen form: each message's form made on one of several
/// threads (form) into its block's text, the blocks written in order (add_block).
class ExportWriter {
  public:
    virtual ~ExportWriter() = default;
    virtual void finish(unsigned exported) = 0;
    /// Whether form wants the text's lines (the JSON's bytes alone do not).
    virtual bool needs_lines() const { return true; }
    /// Whether add_block wants the blocks from the first position on, not only the filter's.
    virtual bool needs_earlier() const { return false; }
    /// One message's form added to a block's text. Called on several threads at once: it
    /// changes nothing of the writer.
    virtual void form(BlockSink&, const ScannedMessage&, std::span<const std::uint8_t>,
                      const BodyLines&) const = 0;
    /// After the block's last form: what form left to do for the whole block.
    virtual void finish_block(BlockSink&) const {}
    /// A block's text, the forms of its messages, written; an empty one took none.
    virtual void add_block(const BlockOutput& block) = 0;
};

class TextWriter : public ExportWriter {
  public:
    explicit TextWriter(Output& out) : out_(out) {}
    void finish(unsigned) override {}
    void form(BlockSink& sink, const ScannedMessage& message, std::span<const std::uint8_t>,
              const BodyLines& lines) const override {
        if (!sink.text.empty()) sink.text += form_feed_line;
        append_message_as_text(sink.text, message.header, lines, sink.out.raw());
    }
    void add_block(const BlockOutput& block) override {
        if (block.text.empty()) return;
        if (!first_) out_.write(form_feed_line);
        first_ = false;
        out_.write(block.text);
    }

  private:
    Output& out_;
    bool first_ = true;
};

/// Threads need the messages before the filter's first too: a reply's answered message is
/// found among all earlier ones, and named only when it is exported. Each message's entry is
/// made on a worker but for the thread's headers, put in when its block is taken.
class MboxWriter : public ExportWriter {
  public:
    MboxWriter(Output& out, OpenedBase& opened) : out_(out), opened_(opened) {}
    void finish(unsigned) override {}
    bool needs_earlier() const override { return true; }
    void form(BlockSink& sink, const ScannedMessage& message, std::span<const std::uint8_t> body,
              const BodyLines& lines) const override {
        sink.kept.mbox.write_head(sink.text, message.header);
        sink.block.places.push_back({message.position, sink.text.size(), {}});
        if (sink.kept.ids.add(message.header, body)) take_ids(sink);
        sink.kept.mbox.write_rest(sink.text, message.header, lines);
    }
    void finish_block(BlockSink& sink) const override { take_ids(sink); }
    /// The block's text written straight from where it lies, cut where each message's thread
    /// headers go in; those are made into one text of their own first.
    void add_block(const BlockOutput& block) override {
        threads_text_.clear();
        std::vector<std::size_t> ends;  // of each message's thread headers in threads_text_
        ends.reserve(block.places.size());
        auto place = block.places.begin();
        scan_messages(opened_, block.first, block.last, [&](const ScannedMessage& message) {
            threads_.seen(message.header);
            if (place == block.places.end() || place->position != message.position) return;
            write_mbox_thread(threads_text_, threads_.exported(place->found));
            ends.push_back(threads_text_.size());
            ++place;
        });
        const std::string_view text = block.text, threads = threads_text_;
        pieces_.clear();
        std::size_t written = 0, thread_start = 0;
        for (std::size_t i = 0; i < ends.size(); ++i) {
            const std::size_t at = block.places[i].at;
            pieces_.push_back(text.substr(written, at - written));
            pieces_.push_back(threads.substr(thread_start, ends[i] - thread_start));
            written = at;
            thread_start = ends[i];
        }
        pieces_.push_back(text.substr(written));
        out_.write_pieces(pieces_);
    }

  private:
    /// The IDs worked out so far, each for its message's place: the places' last.
    static void take_ids(BlockSink& sink) {
        const std::span<std::string> ids = sink.kept.ids.take();
        std::vector<BlockPlace>& places = sink.block.places;
        for (std::size_t i = 0; i < ids.size(); ++i)
            places[places.size() - ids.size() + i].found = std::move(ids[i]);
    }

    Output& out_;
    OpenedBase& opened_;
    MailThreads threads_;
    std::string threads_text_;
    std::vector<std::string_view> pieces_;
};

/// Every record's 128 bytes and every stored body byte, beside the readable fields, so the
/// import of part two can rebuild byte-identical files. The two base64 members, nearly all
/// of the document, are written straight into the element's text: base64 needs no escapes.
class JsonWriter : public ExportWriter {
  public:
    JsonWriter(Output& out, const OpenedBase& opened, bool with_text)
        : document_(out, head_of(opened), "messages"), with_text_(with_text) {}
    /// Each element put together in place, in room made once for all of it: nearly all of
    /// an export's time is spent in this text.
    void form(BlockSink& sink, const ScannedMessage& message, std::span<const std::uint8_t> body,
              const BodyLines& lines) const override {
        const std::string_view record(reinterpret_cast<const char*>(message.record.data()),
                                      message.record.size());
        const std::string_view stored(reinterpret_cast<const char*>(body.data()), body.size());
        const bool first = sink.text.empty();
        {
            RawText text(sink.text, 1 + header_json_most + 64);
            if (!first) text.put(',');
            put_header_json(text, message.position, message.header, &sink.kept.offsets);
            text.end_at(text.at() - 1);  // the closing brace: more members follow
            text.put(R"(,"unused":[)");
            text.decimal(message.header.unused[0]);
            text.put(',');
            text.decimal(message.header.unused[1]);
            text.put(body.size() == message.header.body_length ? R"(],"body_complete":true)"
                                                               : R"(],"body_complete":false)");
        }
        if (with_text_) sink.text += R"(,"lines":)" + text_lines_json(lines).dump();
        RawText text(sink.text, 32 + base64_size(record.size()) + base64_size(stored.size()));
        text.put(R"(,"record":")");
        text.end_at(put_base64(text.at(), record));
        text.put(R"(","body":")");
        text.end_at(put_base64(text.at(), stored));
        text.put("\"}");
    }
    void add_block(const BlockOutput& block) override {
        if (!block.text.empty()) document_.add_text(block.text);
    }
    void finish(unsigned exported) override { document_.finish({{"exported", exported}}); }
    bool needs_lines() const override { return with_text_; }

  private:
    static Json head_of(const OpenedBase& opened) {
        Json head = {{"format", "papyron-export"}, {"version", 1}};
        head.update(base_json(opened.base));
        head["header_file_size"] = opened.header_size;
        head["text_file_size"] = opened.text_size;
        head["message_count"] = opened.base.message_count;
        return head;
    }
    JsonArrayDocument document_;
    bool with_text_;
};

std::unique_ptr<ExportWriter> writer_for(const ExportOptions& options, Output& out,
                                         OpenedBase& opened) {
    if (options.format == "mbox") return std::make_unique<MboxWriter>(out, opened);
    if (options.format == "json")
        return std::make_unique<JsonWriter>(out, opened, options.with_text);
    return std::make_unique<TextWriter>(out);
}

/// The messages formed in blocks on several threads, written in order.
void export_in_blocks(OpenedBase& opened, const MessageFilter& filter, ExportWriter& writer,
                      Progress& progress, BlockOutput& total, bool raw) {
    const auto make_work = [&]() -> BlockWork {
        auto bodies = std::make_shared<BodyTexts>(opened);
        auto kept = std::make_shared<ThreadKept>();
        return [&, bodies, kept](BlockOutput& block) {
            Output out(block.text);
            out.set_raw(raw);
            BlockSink sink{block, block.text, out, *kept};
            scan_messages(opened, block.first, block.last, [&](const ScannedMessage& message) {
                if (message.position < filter.first() ||
                    !filter.matches(message.position, message.header))
                    return;
                const auto body = bodies->stored(message.header);
                const bool whole = body.size() == message.header.body_length;
                const BodyLines lines =
                    writer.needs_lines() ? body_lines(body, whole) : BodyLines{};
                writer.form(sink, message, body, lines);
                ++block.counted;
                block.flagged = block.flagged || (message.header.flags & MSG_PRIVATE);
            });
            writer.finish_block(sink);
        };
    };
    const unsigned first = writer.needs_earlier() ? 1 : filter.first();
    run_in_blocks(first, filter.last(), block_threads, make_work, [&](BlockOutput& block) {
        writer.add_block(block);
        total.counted += block.counted;
        total.flagged = total.flagged || block.flagged;
        progress.set(block.last);
    });
}

/// Writes the messages the filter takes; whether any of them is private.
bool export_messages(OpenedBase& opened, const MessageFilter& filter, ExportWriter& writer,
                     Progress& progress, bool raw) {
    BlockOutput total;
    export_in_blocks(opened, filter, writer, progress, total, raw);
    writer.finish(total.counted);
    return total.flagged;
}

int run_export(UtilContext& ctx, ExportOptions options) {
    if (ctx.json) {
        if (options.format != "text" && options.format != "json")
            throw UsageError("--json is --format json; it cannot go with --format " +
                             options.format);
        options.format = "json";
    }
    if (ctx.raw && options.format != "text") throw UsageError("--raw goes only with --format text");
    OpenedBase opened(ctx);
    const MessageFilter filter(options.filter, opened.base.message_count);
    std::unique_ptr<ExportFile> file;
    // "-" is standard output, as it is standard input where a file is read.
    if (options.output_given && options.output != "-")
        file = std::make_unique<ExportFile>(options.output, opened);
    Output& out = file ? file->out() : ctx.out;
    apply_raw_option(ctx, out);
    auto writer = writer_for(options, out, opened);
    bool holds_private = false;
    {
        // Only to a file: on standard output the export itself is what the terminal shows.
        Progress progress(file && !ctx.quiet, "Exporting", filter.last(), "messages");
        holds_private = export_messages(opened, filter, *writer, progress, out.raw());
    }
    if (file) file->commit(holds_private);
    return exit_status::done;
}

}  // namespace

void add_export_command(CLI::App& app, UtilContext& ctx) {
    auto options = std::make_shared<ExportOptions>();
    CLI::App& command = add_command(app, ctx, "export",
                                    "The messages the filters take, as text (show's form), an "
                                    "mbox file or lossless JSON");
    command.add_option("--format", options->format, "text (default), mbox or json")
        ->check(CLI::IsMember({"text", "mbox", "json"}));
    auto* output = command
                       .add_option("-o,--output", options->output,
                                   "Write to FILE instead of standard output (-: standard output)")
                       ->type_name("FILE");
    command.add_flag(
        "--with-text", options->with_text,
        "With --format json: each message's lines in UTF-8 too (a larger, slower export)");
    add_filter_options(command, options->filter);
    command.add_flag("--raw", ctx.raw, "With --format text: the stored bytes instead of UTF-8");
    command.callback([&ctx, options, output] {
        options->output_given = output->count() > 0;  // -o "" is refused, not taken for no -o
        ctx.status = run_export(ctx, *options);
    });
}
