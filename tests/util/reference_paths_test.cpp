// search, export and the layout of bodies in lines against the way they were first done:
// every body loaded into the grid and its lines read back, every line matched on its own.
// The fast paths (lines taken from the stored bytes, a body passed over when its window holds
// none of the pattern's needed texts, a regular expression run once over all of a body's
// lines, output converted sixteen bytes at a time straight into its buffer) must give
// byte-identical output, on the awkward base and on a generated base of 10,000 messages.
#include <gtest/gtest.h>
#include <re2/re2.h>

#include <fstream>
#include <iterator>
#include <random>

#include "screen/cp437.h"
#include "util/encoding.h"
#include "util/mail_format.h"
#include "util/mail_threads.h"
#include "util/message_text.h"
#include "util/text_lines.h"
#include "util/text_match.h"
#include "util/util_fixture.h"

namespace {

// --- the reference: the grid's lines, each line matched alone -----------------------------

std::string_view grid_line(const TextGrid& grid, int line) {
    const auto* start = reinterpret_cast<const char*>(grid.cells.data()) + line * grid_width;
    std::size_t length = grid_width;
    while (length > 0 && (start[length - 1] == ' ' || start[length - 1] == '\0')) --length;
    return {start, length};
}

std::vector<std::string> grid_lines_of(const std::string& stored, bool whole) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(stored.data());
    TextGrid grid;
    load_body(grid, bytes, loadable_body_length(bytes, stored.size(), whole));
    std::vector<std::string> lines;
    for (int line = 0; line < grid_lines; ++line) lines.emplace_back(grid_line(grid, line));
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    return lines;
}

std::vector<std::string> body_lines_of(const std::string& stored, bool whole) {
    const BodyLines lines =
        body_lines({reinterpret_cast<const std::uint8_t*>(stored.data()), stored.size()}, whole);
    return {lines.begin(), lines.end()};
}

/// A pattern as search first matched it: folded substring, or RE2 over one text.
struct ReferencePattern {
    ReferencePattern(const std::string& pattern, bool regex) : literal(pattern) {
        if (!regex) return;
        RE2::Options options;
        options.set_encoding(RE2::Options::EncodingLatin1);
        options.set_case_sensitive(false);
        options.set_log_errors(false);
        expression = std::make_unique<RE2>(pattern, options);
    }
    bool matches(std::string_view text) const {
        return expression ? RE2::PartialMatch(text, *expression) : literal.found_in(text);
    }
    FoldedFinder literal;
    std::unique_ptr<RE2> expression;
};

/// Each message's header, its stored bytes and its lines from the grid, read from the files
/// once.
struct ReferenceMessage {
    MessageHeader header;
    std::string stored;
    std::vector<std::string> lines;
    /// The grid's lines in the form the writers take.
    BodyLines grid_body_lines() const {
        BodyLines views;
        for (const std::string& line : lines)
            views.lines[static_cast<std::size_t>(views.count++)] = line;
        return views;
    }
};

std::vector<ReferenceMessage> reference_messages(TempBase& temp) {
    const std::string headers = temp.bytes(header_file_name), texts = temp.bytes(text_file_name);
    std::vector<ReferenceMessage> messages;
    for (std::size_t at = 0; at + header_record_size <= headers.size(); at += header_record_size) {
        HeaderBytes record;
        std::memcpy(record.data(), headers.data() + at, record.size());
        const MessageHeader h = decode_header(record);
        const std::string stored =
            h.body_offset < texts.size() ? texts.substr(h.body_offset, h.body_length) : "";
        messages.push_back({h, stored, grid_lines_of(stored, stored.size() == h.body_length)});
    }
    return messages;
}

/// search's text output the first way.
std::string reference_search(const std::vector<ReferenceMessage>& messages,
                             const std::string& pattern, bool regex) {
    const ReferencePattern test(pattern, regex);
    std::string result;
    Output out(result);
    for (const auto& [h, stored, lines] : messages) {
        std::vector<std::pair<std::string, std::string_view>> found;  // label, text
        for (const auto& [label, text] :
             {std::pair{"To", header_text(h.to)}, std::pair{"From", header_text(h.from)},
              std::pair{"Re", header_text(h.re)}})
            if (test.matches(text)) found.emplace_back(label, text);
        for (std::size_t line = 0; line < lines.size(); ++line)
            if (test.matches(lines[line]))
                found.emplace_back(std::to_string(line + 1), lines[line]);
        if (found.empty()) continue;
        write_list_line(out, h);
        for (const auto& [label, text] : found) {
            out.write(std::string(9 - label.size(), ' ') + label + ": ");
            out.cp437(text);
            out.write('\n');
        }
    }
    return result;
}

/// export --format text and mbox the first way: the writers fed the grid's lines.
std::string reference_text_export(const std::vector<ReferenceMessage>& messages) {
    std::string result;
    Output out(result);
    for (std::size_t i = 0; i < messages.size(); ++i) {
        if (i > 0) out.write("\f\n");
        write_message_as_text(out, messages[i].header, messages[i].grid_body_lines());
    }
    return result;
}

std::string reference_mbox_export(const std::vector<ReferenceMessage>& messages) {
    std::string result;
    Output out(result);
    MailThreads threads;
    for (const ReferenceMessage& m : messages) {
        threads.seen(m.header);
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(m.stored.data());
        write_mbox_message(out, m.header, m.grid_body_lines(),
                           threads.exported(m.header, {bytes, m.stored.size()}));
    }
    return result;
}

// --- the bases ----------------------------------------------------------------------------

/// Bodies with what the layout must get right: lines of exactly 68 with and without a CR
/// behind them, longer runs that wrap, trailing blanks and NULs, NULs inside a line, line
/// feeds, more than 30 lines, empty lines at the end, upper-half bytes.
std::string generated_body(std::mt19937& random) {
    static const char* pieces[] = {"modem", "Board", "sysop", "baud ",     "ZMODEM",
                                   "file",  "the",   " ",     "\r",        "\r\r",
                                   "  \r",  "\0",    "\n",    "\x82t\xe9", "FROM ",
                                   "x",     "need",  "le",    "\r\0\0",    "quantum"};
    std::string body;
    const std::size_t size = random() % 2200;
    while (body.size() < size) {
        const unsigned pick = random() % 24;
        if (pick >= 20) {
            body += std::string(pick == 20 ? 68 : 60 + random() % 20, 'A' + random() % 26);
            if (pick == 21) body += '\r';
            continue;
        }
        const char* piece = pieces[pick];
        body += pick == 11 ? std::string(1, '\0') : pick == 18 ? std::string("\r\0\0", 3) : piece;
    }
    return body.substr(0, std::min<std::size_t>(body.size(), 65535));
}

void write_generated_base(TempBase& temp, unsigned count) {
    std::mt19937 random(21);
    std::vector<TestMessage> messages(count);
    static const char* names[] = {"ALL", "SYSOP", "John Smith", "quantum leap", "Mary"};
    for (TestMessage& message : messages) {
        message.to = names[random() % 5];
        message.from = names[random() % 5];
        message.re = std::string("Re: ") + names[random() % 5];
        message.body = generated_body(random);
    }
    temp.write(messages);
    // The last body cut short by the end of the text file.
    const std::string text = temp.bytes(text_file_name);
    temp.write_file(text_file_name, text.substr(0, text.size() - 3));
}

struct SearchCase {
    const char* pattern;
    bool regex;
};
constexpr SearchCase search_cases[] = {
    {"needle", false},
    {"MODEM", false},
    {"le", false},
    {"A", false},
    {"\xc3\xa9", false},
    {"quantum leap", false},
    {"^the", true},
    {"file$", true},
    {"quantum (leap|jump)s?", true},
    {"^$", true},
    {"\\Aboard", true},
    {"e\\s+t", true},
    {"(?-m:^sysop)", true},
    {"[0-9]", true},
    {"x{3}", true},
    {"mode.$", true},
    {"^A{68}$", true},
    {"Board.*ZMODEM", true},
    {"(modem|file) [a-z]+", true},
    {"(baud|le) (file|the)", true},  // needed texts whose rarest bytes lie at different places
    {"(e|need)le", true},
    {"(modem|board|sysop|baud|file|need|quantum|from|the|le) [a-z]", true},  // more than 8
    {"\\bthe\\b.*need$", true},
    {"sysop.*quantum", true},
};

void expect_same_search(TempBase& temp) {
    const std::vector<ReferenceMessage> messages = reference_messages(temp);
    for (const SearchCase& c : search_cases) {
        std::vector<std::string> args = {"search", "-d", temp.dir()};
        if (c.regex) args.push_back("--regex");
        args.push_back(c.pattern);
        const UtilRun run = run_util_on(args);
        ASSERT_LE(run.status, 1) << c.pattern << ": " << run.err;
        const std::string cp437_pattern = cp437_argument(c.pattern, "PATTERN");
        EXPECT_EQ(run.out, reference_search(messages, cp437_pattern, c.regex)) << c.pattern;
    }
}

/// The exports to a file (through the output's own buffer) against the reference.
void expect_same_export(TempBase& temp) {
    const std::vector<ReferenceMessage> messages = reference_messages(temp);
    const auto exported = [&](const char* format, std::vector<std::string> more = {}) {
        const std::string file = temp.path(std::string("export.") + format);
        std::vector<std::string> args = {"export", "-d", temp.dir(), "--format",
                                         format,   "-o", file};
        args.insert(args.end(), more.begin(), more.end());
        const UtilRun run = run_util_on(args);
        EXPECT_EQ(run.status, 0) << run.err;
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    EXPECT_EQ(exported("text"), reference_text_export(messages));
    EXPECT_EQ(exported("mbox"), reference_mbox_export(messages));
    const auto json = nlohmann::json::parse(exported("json", {"--with-text"}));
    ASSERT_EQ(json["messages"].size(), messages.size());
    for (std::size_t i = 0; i < messages.size(); ++i) {
        std::vector<std::string> utf8;
        for (const std::string& line : messages[i].lines) utf8.push_back(cp437_to_utf8(line));
        EXPECT_EQ(json["messages"][i]["lines"], utf8) << i;
    }
}

TEST(ReferencePaths, BodyLinesAreTheGridsLines) {
    const std::string cases[] = {
        "",
        "\r",
        "\r\r\r",
        std::string(68, 'a'),
        std::string(68, 'a') + "\r",
        std::string(68, 'a') + "\rb",
        std::string(69, 'a'),
        std::string(200, 'a'),
        "a  \rb\0\0\rc \0 \r\r",
        std::string("in\0side\r", 8),
        std::string(40 * 3, '\r') + "past the 30th line",
        [] {
            std::string lines;
            for (int i = 0; i < 31; ++i) lines += "line " + std::to_string(i) + "\r";
            return lines;
        }(),
    };
    for (const std::string& body : cases)
        for (const bool whole : {true, false})
            EXPECT_EQ(body_lines_of(body, whole), grid_lines_of(body, whole)) << body;
    std::mt19937 random(7);
    for (int i = 0; i < 10000; ++i) {
        const std::string body = generated_body(random);
        ASSERT_EQ(body_lines_of(body, true), grid_lines_of(body, true)) << i;
    }
}

TEST(ReferencePaths, TextInUtf8IsEachBytesGlyph) {
    std::mt19937 random(8);
    for (int i = 0; i < 2000; ++i) {
        std::string bytes = generated_body(random).substr(0, 200);
        for (int upper = 0; upper < 3 && !bytes.empty(); ++upper)
            bytes[random() % bytes.size()] = static_cast<char>(0x80 + random() % 128);
        std::string glyphs;
        for (const char byte : bytes)
            append_utf8(glyphs, cp437_glyph(static_cast<std::uint8_t>(byte)));
        ASSERT_EQ(cp437_to_utf8(bytes), glyphs) << i;
    }
}

TEST(ReferencePaths, SearchAndExportGiveTheSameOutputOnTheAwkwardBase) {
    TempBase temp;
    write_awkward_base(temp);
    expect_same_search(temp);
    expect_same_export(temp);
}

TEST(ReferencePaths, SearchAndExportGiveTheSameOutputOnAGeneratedBase) {
    TempBase temp;
    write_generated_base(temp, 10000);
    expect_same_search(temp);
    expect_same_export(temp);
}

}  // namespace
