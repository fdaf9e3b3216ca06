// search, export and the layout of bodies in lines against the way they were first done:
// every body loaded into the grid and its lines read back, every line matched on its own.
// The fast paths (lines taken from the stored bytes, a body passed over when its window holds
// none of the pattern's needed texts, a regular expression run once over all of a body's
// lines, output converted sixteen bytes at a time straight into its buffer) must give
// byte-identical output, on the awkward base and on a generated base of 10,000 messages; so
// must purge --dry-run's lines, formatted straight from the records as stored.
#include <gtest/gtest.h>
#include <re2/re2.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <random>

#include "msgbase/answered_message.h"
#include "screen/cp437.h"
#include "support/local_zone.h"
#include "util/dates.h"
#include "util/encoding.h"
#include "util/local_clock.h"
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

/// The viewer's header the first way: each piece its own string, padded after conversion.
std::string reference_viewer_header(const MessageHeader& h) {
    const auto padded = [](std::string_view cp437, std::size_t width) {
        return cp437_to_utf8(cp437) + std::string(width - std::min(width, cp437.size()), ' ');
    };
    std::string number = std::to_string(h.number);
    number.resize(std::max<std::size_t>(number.size(), 6), ' ');
    std::string header = "Msg: " + number + " To: " + padded(header_text(h.to), 35) + " " +
                         cp437_to_utf8(header_text(h.date)) + " " +
                         cp437_to_utf8(header_text(h.time)) + "\n" + std::string(11, ' ') +
                         "From: " + cp437_to_utf8(header_text(h.from)) + "\n" +
                         std::string(13, ' ') + "Re: ";
    if (h.flags & (MSG_PRIVATE | MSG_DELETED))
        header += padded(header_text(h.re), 36) +
                  (h.flags & MSG_PRIVATE ? " Private" : "        ") +
                  (h.flags & MSG_DELETED ? " Deleted" : "");
    else
        header += cp437_to_utf8(header_text(h.re));
    return header + "\n" + cp437_to_utf8(std::string(71, '\xC4')) + "\n";
}

/// export --format text the first way: the header's pieces, the grid's lines.
std::string reference_text_export(const std::vector<ReferenceMessage>& messages) {
    std::string result;
    for (std::size_t i = 0; i < messages.size(); ++i) {
        if (i > 0) result += "\f\n";
        result += reference_viewer_header(messages[i].header);
        for (const std::string& line : messages[i].lines) result += cp437_to_utf8(line) + "\n";
    }
    return result;
}

/// An mbox entry's header lines put together the first way: each piece its own string.
std::string reference_mailbox(std::string_view name) {
    std::string shown = "\"";
    for (const char c : name) {
        if (c == '"' || c == '\\') shown += '\\';
        shown += c;
    }
    shown += '"';
    const bool ascii =
        std::all_of(name.begin(), name.end(), [](char c) { return c >= 0x20 && c <= 0x7E; });
    return (ascii ? shown : mail_header_text(name)) + " <" + mail_address(name) + ">";
}

std::string reference_mbox_entry(const MessageHeader& h, const BodyLines& lines,
                                 const ThreadHeaders& thread) {
    const auto date = parse_header_date(header_text(h.date));
    const int seconds = parse_header_time(header_text(h.time)).value_or(0);
    const std::string mail =
        date ? mail_date(*date, seconds, local_utc_offset(*date, seconds)) : std::string();
    // "Sat, 05 Mar 1988 14:07:09 +0000" -> "Sat Mar  5 14:07:09 1988"
    const std::string stamp = date ? mail : "Thu, 01 Jan 1970 00:00:00 +0000";
    std::string day = stamp.substr(5, 2);
    if (day[0] == '0') day[0] = ' ';
    std::string entry = "From " + mail_address(header_text(h.from)) + " " + stamp.substr(0, 3) +
                        " " + stamp.substr(8, 3) + " " + day + " " + stamp.substr(17, 8) + " " +
                        stamp.substr(12, 4) + "\n";
    entry += "From: " + reference_mailbox(header_text(h.from)) + "\n";
    entry += "To: " + reference_mailbox(header_text(h.to)) + "\n";
    entry += "Subject: " + mail_header_text(header_text(h.re)) + "\n";
    if (date) entry += "Date: " + mail + "\n";
    entry += "Message-ID: " + thread.message_id + "\n";
    if (!thread.in_reply_to.empty())
        entry += "In-Reply-To: " + thread.in_reply_to + "\nReferences: " + thread.references + "\n";
    entry += "Status: O\n";
    if (h.flags & MSG_DELETED) entry += "X-Status: D\n";
    char flags[8];
    std::snprintf(flags, sizeof flags, "0x%02X", h.flags);
    entry += "X-Papyron-Number: " + std::to_string(h.number) + "\nX-Papyron-Flags: " + flags +
             (h.flags & MSG_PRIVATE ? " private" : "") + (h.flags & MSG_DELETED ? " deleted" : "") +
             "\nMIME-Version: 1.0\nContent-Type: text/plain; charset=UTF-8\n"
             "Content-Transfer-Encoding: 8bit\n\n";
    for (const std::string_view line : lines)
        entry += (mboxrd_needs_quote(line) ? ">" : "") + cp437_to_utf8(line) + "\n";
    return entry + "\n";
}

/// The thread headers the first way: each exported message's References kept as a text, its
/// answered message's with its own ID behind them, the oldest dropped past ten.
std::string reference_mbox_export(const std::vector<ReferenceMessage>& messages) {
    std::string result;
    AnsweredMessages answers;
    std::map<std::size_t, std::string> references;  // by position
    for (std::size_t position = 1; position <= messages.size(); ++position) {
        const ReferenceMessage& m = messages[position - 1];
        const auto answered = answers.find(m.header);
        answers.add(m.header);
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(m.stored.data());
        ThreadHeaders thread{message_id(m.header, {bytes, m.stored.size()}), {}, {}};
        std::string chain = thread.message_id;
        if (const auto parent = references.find(answered.value_or(0)); parent != references.end()) {
            thread.references = parent->second;
            thread.in_reply_to = parent->second.substr(parent->second.rfind(' ') + 1);
            chain = parent->second + " " + chain;
            if (std::count(chain.begin(), chain.end(), '<') > 10)
                chain.erase(0, chain.find(' ') + 1);
        }
        references[position] = chain;
        result += reference_mbox_entry(m.header, m.grid_body_lines(), thread);
    }
    return result;
}

/// Base64 three bytes at a time, '=' for what the last group lacks.
std::string reference_base64(std::string_view bytes) {
    static constexpr char digits[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    for (std::size_t at = 0; at < bytes.size(); at += 3) {
        std::uint32_t group = 0;
        for (std::size_t i = 0; i < 3; ++i)
            group = group << 8 |
                    (at + i < bytes.size() ? static_cast<unsigned char>(bytes[at + i]) : 0U);
        const std::size_t present = std::min<std::size_t>(3, bytes.size() - at) + 1;
        for (std::size_t i = 0; i < 4; ++i)
            text += i < present ? digits[group >> (18 - 6 * i) & 63] : '=';
    }
    return text;
}

/// The JSON export's elements (with --with-text) the first way: each member through the JSON
/// library, in the documented order.
std::string reference_json_elements(const std::vector<ReferenceMessage>& messages) {
    std::string elements;
    for (std::size_t i = 0; i < messages.size(); ++i) {
        const auto& [h, stored, lines] = messages[i];
        const auto text = [](std::string_view cp437) {
            return nlohmann::json(cp437_to_utf8(cp437)).dump();
        };
        const auto flag = [](bool on) { return std::string(on ? "true" : "false"); };
        const auto date = parse_header_date(header_text(h.date));
        const auto time = parse_header_time(header_text(h.time));
        nlohmann::json utf8_lines = nlohmann::json::array();
        for (const std::string& line : lines) utf8_lines.push_back(cp437_to_utf8(line));
        const HeaderBytes record = encode_header(h);
        if (i > 0) elements += ',';
        elements +=
            "{\"position\":" + std::to_string(i + 1) + ",\"number\":" + std::to_string(h.number) +
            ",\"to\":" + text(header_text(h.to)) + ",\"from\":" + text(header_text(h.from)) +
            ",\"subject\":" + text(header_text(h.re)) + ",\"date\":" + text(header_text(h.date)) +
            ",\"time\":" + text(header_text(h.time)) + ",\"timestamp\":" +
            (date && time
                 ? "\"" + iso_timestamp(*date, *time, local_utc_offset(*date, *time)) + "\""
                 : std::string("null")) +
            ",\"private\":" + flag(h.flags & MSG_PRIVATE) +
            ",\"deleted\":" + flag(h.flags & MSG_DELETED) +
            ",\"flags\":" + std::to_string(h.flags) +
            ",\"body_offset\":" + std::to_string(h.body_offset) +
            ",\"body_length\":" + std::to_string(h.body_length) + ",\"unused\":[" +
            std::to_string(h.unused[0]) + "," + std::to_string(h.unused[1]) +
            "],\"body_complete\":" + flag(stored.size() == h.body_length) +
            ",\"lines\":" + utf8_lines.dump() + ",\"record\":\"" +
            reference_base64({reinterpret_cast<const char*>(record.data()), record.size()}) +
            "\",\"body\":\"" + reference_base64(stored) + "\"}";
    }
    return elements;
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

/// Messages with what the headers' forms must get right: names and subjects with code page
/// 437 letters and quotes, replies ("(N)-") to earlier messages, private and deleted marks,
/// dates across the changes of the clocks and some that do not parse.
void write_generated_base(TempBase& temp, unsigned count) {
    std::mt19937 random(21);
    std::vector<TestMessage> messages(count);
    static const char* names[] = {"ALL",  "SYSOP",   "John Smith",     "quantum leap",
                                  "Mary", "REN\x90", "J\x94RG \"JR\"", "A  B"};
    static const char* subjects[] = {"Re: modem", "Caf\x82 night", "file help",
                                     "\x9b 5 for a disk"};
    static const char* dates[] = {"03/05/88", "03/27/22", "10/30/22", "11/06/22",
                                  "04/03/22", "12/31/99", "02/30/88", "3/5/88"};
    static const char* times[] = {"14:07:09", "02:30:00", "01:59:59", "00:00:00", "24:00:00"};
    for (unsigned i = 0; i < count; ++i) {
        TestMessage& message = messages[i];
        // Now and then one of a hundred more, more than the mbox form's slots for names.
        const auto some_name = [&] {
            return random() % 4 == 0 ? "USER " + std::to_string(random() % 100)
                                     : std::string(names[random() % 8]);
        };
        message.to = some_name();
        message.from = some_name();
        const std::string subject = subjects[random() % 4];
        message.re = i > 0 && random() % 3 == 0
                         ? "(" + std::to_string(1 + random() % i) + ")-" + subject
                         : subject;
        message.flags = static_cast<std::uint8_t>(random() % 4);
        message.date = dates[random() % 8];
        message.time = times[random() % 5];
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
    // Matches that begin at a lead: what must follow it (a range, upper-half bytes, a line
    // feed), the ends of lines, word boundaries, a rest that is case-sensitive, and forms
    // whose matches may begin elsewhere.
    {"(modem|sysop)[a-z]", true},
    {"(board|zmodem)(?-i:x)", true},
    {"(baud|file) \\x82t", true},
    {"(need|quantum)$", true},
    {"(sysop|modem)\\b", true},
    {"(modem|file)\\B", true},
    {"(modem|board)(?-i:Z)", true},
    {"(the|need) ?[a-z]{3}", true},
    {"(board|sysop)\\n", true},
    {"(zmodem|board) [^a-z]", true},
    {"(modem|file) [a-z]+|le", true},
    {"modem?s", true},
    {"quantum\\s*the", true},
};

/// Two long outputs the same; where not, the first place they differ and a little around it
/// (the whole of two exports would be megabytes of report).
void expect_same_text(const std::string& got, const std::string& expected, const char* what) {
    if (got == expected) return;
    const auto differ = std::mismatch(got.begin(), got.end(), expected.begin(), expected.end());
    const auto at = static_cast<std::size_t>(differ.first - got.begin());
    const std::size_t from = at < 200 ? 0 : at - 200;
    ADD_FAILURE() << what << " differs at byte " << at << " of " << got.size() << " (expected "
                  << expected.size() << ")\ngot:      " << got.substr(from, 400)
                  << "\nexpected: " << expected.substr(from, 400);
}

void expect_same_search(TempBase& temp) {
    const std::vector<ReferenceMessage> messages = reference_messages(temp);
    for (const SearchCase& c : search_cases) {
        std::vector<std::string> args = {"search", "-d", temp.dir()};
        if (c.regex) args.push_back("--regex");
        args.push_back(c.pattern);
        const UtilRun run = run_util_on(args);
        ASSERT_LE(run.status, 1) << c.pattern << ": " << run.err;
        const std::string cp437_pattern = cp437_argument(c.pattern, "PATTERN");
        expect_same_text(run.out, reference_search(messages, cp437_pattern, c.regex), c.pattern);
    }
}

/// The exports to a file (through the output's own buffer) against the reference.
std::string exported(TempBase& temp, const char* format, std::vector<std::string> more = {}) {
    const std::string file = temp.path(std::string("export.") + format);
    std::vector<std::string> args = {"export", "-d", temp.dir(), "--format", format, "-o", file};
    args.insert(args.end(), more.begin(), more.end());
    const UtilRun run = run_util_on(args);
    EXPECT_EQ(run.status, 0) << run.err;
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

/// The mbox export, whose dates are in the local zone's offsets, in each of the zones.
void expect_same_mbox(TempBase& temp, const std::vector<ReferenceMessage>& messages,
                      std::initializer_list<const char*> zones) {
    for (const char* zone : zones) {
        const LocalZone local(zone);
        expect_same_text(exported(temp, "mbox"), reference_mbox_export(messages), zone);
    }
}

void expect_same_export(TempBase& temp, const std::vector<ReferenceMessage>& messages) {
    expect_same_text(exported(temp, "text"), reference_text_export(messages), "text");
    const std::string json = exported(temp, "json", {"--with-text"});
    ASSERT_EQ(nlohmann::json::parse(json)["messages"].size(), messages.size());
    const std::size_t from = json.find("\"messages\":[") + 12, to = json.rfind("],\"exported\"");
    expect_same_text(json.substr(from, to - from), reference_json_elements(messages), "json");
}

/// purge --dry-run's line for a marked message, each field's bytes one glyph at a time.
std::string reference_purge_line(const MessageHeader& h) {
    const auto glyphs = [](std::string_view bytes, std::size_t width) {
        std::string text;
        for (const char byte : bytes)
            append_utf8(text, cp437_glyph(static_cast<std::uint8_t>(byte)));
        if (bytes.size() < width) text.append(width - bytes.size(), ' ');
        return text;
    };
    const std::string number = std::to_string(h.number);
    return std::string(5 - std::min<std::size_t>(5, number.size()), ' ') + number + " " +
           glyphs(header_text(h.to), 30) + " " + glyphs(header_text(h.from), 30) + " " +
           glyphs(header_text(h.re), 36) + " " + glyphs(header_text(h.date), 8) + " " +
           glyphs(header_text(h.time), 0) + (h.flags & MSG_PRIVATE ? " P D\n" : "   D\n");
}

/// The dry run's listing (every line but the last, the count) against the reference lines of
/// the positions its JSON form names.
void expect_same_purge_listing(TempBase& temp, const std::string& max_messages) {
    // A purge refuses a damaged base: the last body, cut short, ends where the file does.
    std::string headers = temp.bytes(header_file_name);
    const std::size_t last = headers.size() - header_record_size + header_field::body_length_at;
    const std::uint64_t text_size = temp.bytes(text_file_name).size();
    HeaderBytes record;
    std::memcpy(record.data(), headers.data() + headers.size() - header_record_size, record.size());
    const std::uint64_t fits = text_size - decode_header(record).body_offset;
    headers[last] = static_cast<char>(fits & 0xFF);
    headers[last + 1] = static_cast<char>(fits >> 8);
    temp.write_file(header_file_name, headers);
    const std::vector<ReferenceMessage> messages = reference_messages(temp);
    const std::vector<std::string> args = {"purge",          "-d",         temp.dir(),
                                           "--max-messages", max_messages, "--dry-run"};
    std::vector<std::string> json_args = args;
    json_args.push_back("--json");
    const UtilRun listed = run_util_on(args), document = run_util_on(json_args);
    ASSERT_EQ(listed.status, 0) << listed.err;
    ASSERT_EQ(document.status, 0) << document.err;
    std::string expected;
    const auto marked = nlohmann::json::parse(document.out);
    for (const auto& message : marked["messages"])
        expected +=
            reference_purge_line(messages.at(message["position"].get<std::size_t>() - 1).header);
    ASSERT_FALSE(expected.empty());
    const std::size_t count_line = listed.out.rfind('\n', listed.out.size() - 2) + 1;
    EXPECT_EQ(listed.out.substr(0, count_line), expected);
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

// The mbox export in zones with their own rules for the dates: none, the clocks changing by
// an hour on different days, and by half an hour (the generated base's dates fall on New
// York's and Lord Howe's changes).
TEST(ReferencePaths, SearchAndExportGiveTheSameOutputOnTheAwkwardBase) {
    TempBase temp;
    write_awkward_base(temp);
    expect_same_search(temp);
    const std::vector<ReferenceMessage> messages = reference_messages(temp);
    expect_same_export(temp, messages);
    expect_same_mbox(temp, messages,
                     {"UTC0", "America/New_York", "Europe/Berlin", "Australia/Lord_Howe"});
}

TEST(ReferencePaths, PurgeListsTheMarkedAsTheyAreStored) {
    TempBase awkward;
    write_awkward_base(awkward);
    // The third no longer deleted, so that it is listed (upper-half byte in Re), and the
    // fourth's date and time without their NULs.
    std::string headers = awkward.bytes(header_file_name);
    headers[2 * header_record_size + header_field::flags_at] = MSG_PRIVATE;
    headers[3 * header_record_size + header_field::date_at + 8] = 'X';
    headers[3 * header_record_size + header_field::time_at + 8] = '\xb0';
    awkward.write_file(header_file_name, headers);
    expect_same_purge_listing(awkward, "0");
    TempBase generated;
    write_generated_base(generated, 10000);
    expect_same_purge_listing(generated, "4000");
}

TEST(ReferencePaths, SearchAndExportGiveTheSameOutputOnAGeneratedBase) {
    TempBase temp;
    write_generated_base(temp, 10000);
    expect_same_search(temp);
    const std::vector<ReferenceMessage> messages = reference_messages(temp);
    expect_same_export(temp, messages);
    expect_same_mbox(temp, messages, {"America/New_York", "Australia/Lord_Howe"});
}

}  // namespace
