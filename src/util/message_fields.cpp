/*
 * Turns message headers, counts and flags into the text and JSON that commands print. One writer,
 * put_header_json, lays out the header object straight into a RawText; the string forms wrap it,
 * and header_json parses that string back, so every form has the same members in the same order.
 * JsonArrayDocument streams a larger object around such texts: its constructor writes the opening,
 * the add calls write the elements and finish writes the closing, in that order, with only the
 * first-element flag kept between calls.
 */
#include "util/message_fields.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <iterator>

#include "util/dates.h"
#include "util/encoding.h"
#include "util/local_clock.h"
#include "util/raw_text.h"

namespace {

/// Members of an object as text without its braces: "" for an empty object.
std::string members_of(const Json& object) {
    // Cuts the first and last characters unchecked, so the value must be an object. {"a":1} gives
    // "a":1, while {} is two characters long and gives nothing.
    const std::string text = object.dump();
    return text.size() <= 2 ? std::string() : text.substr(1, text.size() - 2);
}

/// A text field's glyphs as a JSON string: every glyph is a character JSON takes as it is but
/// for the quote and the backslash, which most fields do not hold.
void put_text_value(RawText& text, std::string_view cp437) {
    text.put('"');
    // Without a quote or backslash the whole field is converted in one call; otherwise it goes
    // byte by byte, so that a backslash can be put before each of those two.
    if (std::none_of(cp437.begin(), cp437.end(), [](char c) { return c == '"' || c == '\\'; })) {
        text.end_at(put_cp437_as_utf8(text.at(), cp437));
    } else {
        for (const char byte : cp437) {
            if (byte == '"' || byte == '\\') text.put('\\');
            text.end_at(put_cp437_as_utf8(text.at(), {&byte, 1}));
        }
    }
    text.put('"');
}

}  // namespace

void append_decimal(std::string& out, std::uint64_t value) {
    // The largest 64-bit value has 20 digits, so the conversion always fits. It writes no NUL,
    // hence the append up to the returned end.
    char digits[24];
    out.append(digits, std::to_chars(digits, std::end(digits), value).ptr);
}

void append_json_string(std::string& out, std::string_view text) {
    out += '"';
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            // The comparison is unsigned because UTF-8 bytes from 0x80 up may be negative as char
            // and would otherwise be escaped as control characters.
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04X", static_cast<unsigned>(c));
            out += escaped;
        } else {
            out += c;
        }
    }
    out += '"';
}

// The names carry their own punctuation: the first opens the brace and each later one starts with
// a comma. A member added here must still fit in header_json_most.
void put_header_json(RawText& text, unsigned position, const MessageHeader& h,
                     LocalOffsets* offsets) {
    const auto number = [&](std::string_view name, std::uint64_t value) {
        text.put(name);
        text.decimal(value);
    };
    const auto field = [&](std::string_view name, std::string_view cp437) {
        text.put(name);
        put_text_value(text, cp437);
    };
    number(R"({"position":)", position);
    number(R"(,"number":)", h.number);
    field(R"(,"to":)", header_text(h.to));
    field(R"(,"from":)", header_text(h.from));
    field(R"(,"subject":)", header_text(h.re));
    field(R"(,"date":)", header_text(h.date));
    field(R"(,"time":)", header_text(h.time));
    text.put(R"(,"timestamp":)");
    const auto date = parse_header_date(header_text(h.date));
    const auto time = parse_header_time(header_text(h.time));
    // Both must parse; if either fails the timestamp is null, while the date and time members
    // still show the stored text.
    if (date && time) {
        const int offset = offsets ? offsets->at(*date, *time) : local_utc_offset(*date, *time);
        text.put('"');
        text.end_at(put_iso_timestamp(text.at(), *date, *time, offset));
        text.put('"');
    } else {
        text.put("null");
    }
    text.put((h.flags & MSG_PRIVATE) ? R"(,"private":true)" : R"(,"private":false)");
    text.put((h.flags & MSG_DELETED) ? R"(,"deleted":true)" : R"(,"deleted":false)");
    number(R"(,"flags":)", h.flags);
    number(R"(,"body_offset":)", h.body_offset);
    number(R"(,"body_length":)", h.body_length);
    text.put('}');
}

void append_header_json(std::string& out, unsigned position, const MessageHeader& h,
                        LocalOffsets* offsets) {
    RawText text(out, header_json_most);
    put_header_json(text, position, h, offsets);
}

std::string header_json_text(unsigned position, const MessageHeader& h, LocalOffsets* offsets) {
    std::string out;
    append_header_json(out, position, h, offsets);
    return out;
}

std::string header_json_text(unsigned position, const MessageHeader& header, const Json& extra) {
    std::string out = header_json_text(position, header);
    const std::string members = members_of(extra);
    if (members.empty()) return out;
    // The closing brace becomes the comma between the two member lists, and a new brace ends the
    // joined object.
    out.back() = ',';
    return out.append(members).append("}");
}

Json header_json(unsigned position, const MessageHeader& header) {
    return Json::parse(header_json_text(position, header));
}

std::string with_commas(std::uint64_t value) {
    const std::string digits = std::to_string(value);
    std::string text;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A comma goes in where a multiple of three digits remains: for 65535 that is at i = 2,
        // giving 65,535. The test i > 0 keeps 123 from starting with one.
        if (i > 0 && (digits.size() - i) % 3 == 0) text += ',';
        text += digits[i];
    }
    return text;
}

std::string counted(std::uint64_t value, const std::string& noun) {
    // Only 1 is singular, so zero gives "0 messages".
    return with_commas(value) + " " + noun + (value == 1 ? "" : "s");
}

std::string counted(std::uint64_t value, const std::string& noun, const std::string& verb_one,
                    const std::string& verb_many) {
    const std::string count = noun.empty() ? with_commas(value) : counted(value, noun);
    return count + " " + (value == 1 ? verb_one : verb_many);
}

std::string_view flag_marks(std::uint8_t flags) {
    static constexpr std::string_view marks[] = {"", "P", "  D", "P D"};  // by deleted, private
    // Deleted adds 2 and private 1 to the index. Deleted alone picks "  D", whose two blanks keep
    // the D in its column.
    return marks[(flags & MSG_DELETED ? 2 : 0) | (flags & MSG_PRIVATE ? 1 : 0)];
}

Json base_json(const MessageBase& base) {
    return {{"header_file", base.header_path},
            {"text_file", base.text_path},
            {"message_count", base.message_count}};
}

JsonArrayDocument::JsonArrayDocument(Output& out, const Json& head, const char* array_name)
    : out_(out) {
    const std::string members = members_of(head);
    std::string start = "{";
    if (!members.empty()) start.append(members).append(",");
    // Dumping the name as a JSON value supplies its quotes and any escapes.
    out_.write(start.append(Json(array_name).dump()).append(":["));
}

void JsonArrayDocument::add(const Json& element) {
    add_text(element.dump());
}

void JsonArrayDocument::add_text(std::string_view element) {
    // The comma goes before every element but the first, since which one is last is not known
    // while streaming.
    if (!first_) out_.write(',');
    first_ = false;
    out_.write(element);
}

// Must be called once, after the last element: no destructor closes the array. An empty tail adds
// no comma.
void JsonArrayDocument::finish(const Json& tail) {
    const std::string members = members_of(tail);
    std::string end = "]";
    if (!members.empty()) end.append(",").append(members);
    out_.write(end.append("}\n"));
}
