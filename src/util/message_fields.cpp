#include "util/message_fields.h"

#include <charconv>
#include <cstdio>
#include <iterator>

#include "util/dates.h"
#include "util/encoding.h"
#include "util/local_clock.h"

namespace {

/// Members of an object as text without its braces: "" for an empty object.
std::string members_of(const Json& object) {
    const std::string text = object.dump();
    return text.size() <= 2 ? std::string() : text.substr(1, text.size() - 2);
}

void append_member_name(std::string& out, const char* name) {
    out += '"';
    out += name;
    out += "\":";
}

void append_text_member(std::string& out, const char* name, std::string_view cp437) {
    append_member_name(out, name);
    // Every byte's glyph is a character that JSON takes as it is, but for the quote and the
    // backslash: a field without them goes over straight, as most do.
    if (cp437.find_first_of("\"\\") == std::string_view::npos) {
        out += '"';
        append_cp437_as_utf8(out, cp437);
        out += '"';
    } else {
        append_json_string(out, cp437_to_utf8(cp437));
    }
    out += ',';
}

void append_number_member(std::string& out, const char* name, std::uint64_t value) {
    append_member_name(out, name);
    append_decimal(out, value);
    out += ',';
}

void append_bool_member(std::string& out, const char* name, bool value) {
    append_member_name(out, name);
    out += value ? "true," : "false,";
}

}  // namespace

void append_decimal(std::string& out, std::uint64_t value) {
    char digits[24];
    out.append(digits, std::to_chars(digits, std::end(digits), value).ptr);
}

void append_json_string(std::string& out, std::string_view text) {
    out += '"';
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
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

void append_header_json(std::string& out, unsigned position, const MessageHeader& h,
                        LocalOffsets* offsets) {
    out += '{';
    append_number_member(out, "position", position);
    append_number_member(out, "number", h.number);
    append_text_member(out, "to", header_text(h.to));
    append_text_member(out, "from", header_text(h.from));
    append_text_member(out, "subject", header_text(h.re));
    append_text_member(out, "date", header_text(h.date));
    append_text_member(out, "time", header_text(h.time));
    append_member_name(out, "timestamp");
    const auto date = parse_header_date(header_text(h.date));
    const auto time = parse_header_time(header_text(h.time));
    if (date && time) {
        const int offset = offsets ? offsets->at(*date, *time) : local_utc_offset(*date, *time);
        out += '"';
        append_iso_timestamp(out, *date, *time, offset);
        out += '"';
    } else
        out += "null";
    out += ',';
    append_bool_member(out, "private", (h.flags & MSG_PRIVATE) != 0);
    append_bool_member(out, "deleted", (h.flags & MSG_DELETED) != 0);
    append_number_member(out, "flags", h.flags);
    append_number_member(out, "body_offset", h.body_offset);
    append_number_member(out, "body_length", h.body_length);
    out.back() = '}';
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
        if (i > 0 && (digits.size() - i) % 3 == 0) text += ',';
        text += digits[i];
    }
    return text;
}

std::string counted(std::uint64_t value, const std::string& noun) {
    return with_commas(value) + " " + noun + (value == 1 ? "" : "s");
}

std::string counted(std::uint64_t value, const std::string& noun, const std::string& verb_one,
                    const std::string& verb_many) {
    const std::string count = noun.empty() ? with_commas(value) : counted(value, noun);
    return count + " " + (value == 1 ? verb_one : verb_many);
}

std::string_view flag_marks(std::uint8_t flags) {
    static constexpr std::string_view marks[] = {"", "P", "  D", "P D"};  // by deleted, private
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
    out_.write(start.append(Json(array_name).dump()).append(":["));
}

void JsonArrayDocument::add(const Json& element) {
    add_text(element.dump());
}

void JsonArrayDocument::add_text(std::string_view element) {
    if (!first_) out_.write(',');
    first_ = false;
    out_.write(element);
}

void JsonArrayDocument::finish(const Json& tail) {
    const std::string members = members_of(tail);
    std::string end = "]";
    if (!members.empty()) end.append(",").append(members);
    out_.write(end.append("}\n"));
}
