// search PATTERN: the messages whose header texts or text hold a pattern, and where.
#include <re2/re2.h>

#include <memory>
#include <vector>

#include "util/encoding.h"
#include "util/filter.h"
#include "util/message_blocks.h"
#include "util/message_text.h"
#include "util/opened_base.h"
#include "util/read_commands.h"
#include "util/regex_atoms.h"
#include "util/regex_leads.h"
#include "util/text_lines.h"
#include "util/text_match.h"
#include "util/window_hits.h"

namespace {

struct SearchOptions {
    std::string pattern;
    std::vector<std::string> in;
    bool regex = false;
    FilterOptions filter;
};

/// The test for one text: a substring with letters folded as Find folds them, or an RE2
/// regular expression over the stored bytes (linear in the text, whatever the pattern).
class Pattern {
  public:
    explicit Pattern(const SearchOptions& options) {
        const std::string bytes = cp437_argument(options.pattern, "PATTERN");
        if (!options.regex) {
            literal_ = std::make_unique<FoldedFinder>(bytes);
            if (!literal_->pattern().empty())
                hits_ = std::make_unique<WindowHits>(std::vector{literal_->pattern()});
            return;
        }
        RE2::Options re_options;
        re_options.set_encoding(RE2::Options::EncodingLatin1);  // one byte, one character
        re_options.set_case_sensitive(false);
        re_options.set_log_errors(false);
        regex_ = std::make_unique<RE2>(bytes, re_options);
        if (!regex_->ok()) throw UsageError("PATTERN: " + regex_->error());
        atoms_ = std::make_unique<RegexAtoms>(bytes, re_options);
        leads_ = RegexLeads::of(bytes, re_options, atoms_->shortest_atom());
        if (lines_may_join(bytes)) {
            lines_regex_ = std::make_unique<RE2>("(?m)" + bytes, re_options);
            if (!lines_regex_->ok()) lines_regex_.reset();
        }
    }
    bool matches(std::string_view text) const {
        return regex_ ? RE2::PartialMatch(text, *regex_) : literal_->found_in(text);
    }
    /// False only when none of the header texts that lie within bytes can match.
    bool may_match_within(std::string_view bytes) const {
        return regex_ || literal_->may_be_within(bytes);
    }
    /// matches for a header text, which a regular expression's needed texts may rule out.
    bool matches_header_text(std::string_view text) {
        return regex_ ? atoms_->may_hold(text) && RE2::PartialMatch(text, *regex_)
                      : literal_->found_in(text);
    }
    /// False only when no line of the body can match, from its stored bytes.
    bool may_match_body(const BodyReader& reader, std::span<const std::uint8_t> body) {
        if (leads_) return leads_->may_hold(reader, body);
        if (regex_) return atoms_->may_hold(reader, body);
        return !hits_ || hits_->may_hold(reader, body);
    }
    /// The lines of the body that match, one bit a line.
    std::uint32_t matching_lines(const BodyReader& reader, std::span<const std::uint8_t> body,
                                 const BodyLines& lines) {
        if (leads_) return leads_->matching_lines(reader, body, lines, *regex_);
        const std::uint32_t to_try = lines_to_try(reader, body, lines);
        std::uint32_t matching = 0;
        for (int line = 0; line < lines.count; ++line)
            if ((to_try >> line & 1) && matches(lines.lines[static_cast<std::size_t>(line)]))
                matching |= std::uint32_t{1} << line;
        return matching;
    }

  private:
    /// The lines that may match, one bit a line: for a regular expression with needed texts,
    /// those that hold them; of those, none when the lines joined cannot match.
    std::uint32_t lines_to_try(const BodyReader& reader, std::span<const std::uint8_t> body,
                               const BodyLines& lines) {
        std::uint32_t wanted = ~std::uint32_t{0};
        if (regex_)
            if (const auto held = atoms_->lines_that_may_hold(reader, body, lines)) wanted = *held;
        return wanted != 0 && may_match_lines(lines, wanted) ? wanted : 0;
    }

    /// False only when none of the wanted lines can match: a regular expression is tried
    /// once on those lines joined by line feeds, ^ and $ at each line's ends, rather than
    /// once a line.
    bool may_match_lines(const BodyLines& lines, std::uint32_t wanted) {
        if (!lines_regex_) return true;
        joined_.clear();
        for (int line = 0; line < lines.count; ++line)
            if (wanted >> line & 1)
                joined_.append(lines.lines[static_cast<std::size_t>(line)]).push_back('\n');
        return RE2::PartialMatch(joined_, *lines_regex_);
    }

    /// Whether a line's match is always a match in the joined lines too: not where the
    /// pattern anchors at the whole text (\A, \z) or turns the line anchors off (-m).
    static bool lines_may_join(std::string_view pattern) {
        static const RE2 text_anchors(R"(\\[Az]|\(\?[a-zA-Z]*-[a-zA-Z]*m)");
        return !RE2::PartialMatch(pattern, text_anchors);
    }

    std::unique_ptr<FoldedFinder> literal_;
    std::unique_ptr<WindowHits> hits_;
    std::unique_ptr<RE2> regex_;
    std::unique_ptr<RegexAtoms> atoms_;
    std::unique_ptr<RegexLeads> leads_;  // null: matches may begin anywhere
    std::unique_ptr<RE2> lines_regex_;   // null: every line is tried on its own
    std::string joined_;                 // kept, so its buffer serves every body
};

struct Fields {
    bool to = true, from = true, subject = true, body = true;
};

Fields fields_of(const std::vector<std::string>& in) {
    if (in.empty()) return {};
    Fields fields{false, false, false, false};
    for (const std::string& name : in) {
        fields.to |= name == "to";
        fields.from |= name == "from";
        fields.subject |= name == "subject";
        fields.body |= name == "body";
    }
    return fields;
}

struct Match {
    const char* field;  // the JSON name
    const char* label;  // the screen's
    int line;           // from 1, in the body; 0 for a header text
    std::string_view text;
};

/// The header texts that match, in order.
void header_matches(const MessageHeader& h, Pattern& pattern, const Fields& fields,
                    std::vector<Match>& found) {
    const struct {
        bool wanted;
        const char* name;
        const char* label;
        std::string_view text;
    } texts[] = {{fields.to, "to", "To", header_text(h.to)},
                 {fields.from, "from", "From", header_text(h.from)},
                 {fields.subject, "subject", "Re", header_text(h.re)}};
    for (const auto& text : texts)
        if (text.wanted && pattern.matches_header_text(text.text))
            found.push_back({text.name, text.label, 0, text.text});
}

/// The header texts and body lines that match, in order; a line's text lies in the bodies'
/// window, valid until the next body is read.
std::vector<Match> matches_in(const ScannedMessage& message, Pattern& pattern, const Fields& fields,
                              BodyTexts& bodies) {
    std::vector<Match> found;
    const MessageHeader& h = message.header;
    // To, From and Re lie side by side in the record: most records are passed over at once.
    namespace at = header_field;
    const std::string_view header_texts(
        reinterpret_cast<const char*>(message.record.data()) + at::to_at, at::date_at - at::to_at);
    if (pattern.may_match_within(header_texts)) header_matches(h, pattern, fields, found);
    if (!fields.body) return found;
    const auto stored = bodies.stored(h);
    if (!pattern.may_match_body(bodies.reader(), stored)) return found;
    const BodyLines lines = body_lines(stored, stored.size() == h.body_length);
    const std::uint32_t matching = pattern.matching_lines(bodies.reader(), stored, lines);
    for (int line = 0; line < lines.count; ++line)
        if (matching >> line & 1)
            found.push_back({"body", "", line + 1, lines.lines[static_cast<std::size_t>(line)]});
    return found;
}

void write_matches(Output& out, const MessageHeader& header, const std::vector<Match>& found) {
    write_list_line(out, header);
    for (const Match& match : found) {
        std::string label = match.line ? std::to_string(match.line) : match.label;
        out.write(std::string(label.size() < 9 ? 9 - label.size() : 0, ' ') + label + ": ");
        out.cp437(match.text);
        out.write('\n');
    }
}

std::string matches_json(unsigned position, const MessageHeader& header,
                         const std::vector<Match>& found) {
    Json list = Json::array();
    for (const Match& match : found) {
        Json item = {{"field", match.field}};
        if (match.line) item["line"] = match.line;
        item["text"] = cp437_to_utf8(match.text);
        list.push_back(item);
    }
    return header_json_text(position, header, {{"matches", list}});
}

/// One thread's search of a block of messages: its own pattern (its buffers change as it
/// matches) and bodies' window; the block's text is what the command prints for them.
BlockWork search_work(UtilContext& ctx, const SearchOptions& options, OpenedBase& opened,
                      const MessageFilter& filter, bool json) {
    auto pattern = std::make_shared<Pattern>(options);
    auto bodies = std::make_shared<BodyTexts>(opened);
    const Fields fields = fields_of(options.in);
    return [&ctx, &opened, &filter, json, fields, pattern, bodies](BlockOutput& block) {
        Output out(block.text);
        out.set_raw(ctx.out.raw());
        scan_messages(opened, block.first, block.last, [&](const ScannedMessage& message) {
            if (!filter.matches(message.position, message.header)) return;
            const std::vector<Match> found = matches_in(message, *pattern, fields, *bodies);
            if (found.empty()) return;
            ++block.counted;
            if (json) {
                if (!block.text.empty()) block.text += ',';
                block.text += matches_json(message.position, message.header, found);
            } else if (ctx.details()) {
                write_matches(out, message.header, found);
            }
        });
    };
}

int run_search(UtilContext& ctx, const SearchOptions& options) {
    apply_raw_option(ctx, ctx.out);
    Pattern{options};  // a pattern that does not compile is refused before the base is opened
    OpenedBase opened(ctx);
    const MessageFilter filter(options.filter, opened.base.message_count);
    unsigned matched = 0;
    const auto json =
        messages_document(ctx, opened, {{"pattern", options.pattern}, {"regex", options.regex}});
    // A literal's scan is as fast as the reads: on one thread.
    run_in_blocks(
        filter.first(), filter.last(), options.regex ? block_threads : 1,
        [&] { return search_work(ctx, options, opened, filter, json != nullptr); },
        [&](BlockOutput& block) {
            matched += block.counted;
            if (block.text.empty()) return;
            if (json)
                json->add_text(block.text);
            else
                ctx.out.write(block.text);
        });
    if (json) json->finish({{"matched", matched}});
    if (!ctx.details()) ctx.out.write(counted(matched, "message") + " match\n");
    return matched > 0 ? exit_status::done : exit_status::nothing;
}

}  // namespace

void add_search_command(CLI::App& app, UtilContext& ctx) {
    auto options = std::make_shared<SearchOptions>();
    CLI::App& command = add_command(
        app, ctx, "search",
        "The messages whose To, From, Re or text holds PATTERN (letters of either case alike), "
        "with each matching line and its number");
    command.add_option("PATTERN", options->pattern, "The text to find")->required();
    command.add_option("--in", options->in, "Where to look: to,from,subject,body (default: all)")
        ->delimiter(',')
        ->check(CLI::IsMember({"to", "from", "subject", "body"}));
    command.add_flag("--regex", options->regex,
                     "PATTERN is a regular expression (RE2 syntax, linear time)");
    add_filter_options(command, options->filter);
    add_raw_option(command, ctx);
    command.callback([&ctx, options] { ctx.status = run_search(ctx, *options); });
}
