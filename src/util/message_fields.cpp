#include "util/message_fields.h"

#include "util/dates.h"
#include "util/encoding.h"

namespace {

/// Members of an object as text without its braces: "" for an empty object.
std::string members_of(const Json& object) {
    const std::string text = object.dump();
    return text.size() <= 2 ? std::string() : text.substr(1, text.size() - 2);
}

Json timestamp_json(const MessageHeader& header) {
    const auto date = parse_header_date(header_text(header.date));
    const auto time = parse_header_time(header_text(header.time));
    if (!date || !time) return nullptr;
    return iso_timestamp(*date, *time);
}

}  // namespace

Json header_json(unsigned position, const MessageHeader& header) {
    return {{"position", position},
            {"number", header.number},
            {"to", cp437_to_utf8(header_text(header.to))},
            {"from", cp437_to_utf8(header_text(header.from))},
            {"subject", cp437_to_utf8(header_text(header.re))},
            {"date", cp437_to_utf8(header_text(header.date))},
            {"time", cp437_to_utf8(header_text(header.time))},
            {"timestamp", timestamp_json(header)},
            {"private", (header.flags & MSG_PRIVATE) != 0},
            {"deleted", (header.flags & MSG_DELETED) != 0},
            {"flags", header.flags},
            {"body_offset", header.body_offset},
            {"body_length", header.body_length}};
}

std::string with_commas(std::uint64_t value) {
    std::string digits = std::to_string(value);
    for (std::size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, ",");
    return digits;
}

std::string flag_marks(const MessageHeader& header) {
    std::string marks = {header.flags & MSG_PRIVATE ? 'P' : ' ', ' ',
                         header.flags & MSG_DELETED ? 'D' : ' '};
    return marks;
}

Json base_json(const std::string& header_path, const std::string& text_path) {
    return {{"header_file", header_path}, {"text_file", text_path}};
}

JsonArrayDocument::JsonArrayDocument(Output& out, const Json& head,
                                     const char* array_name)
    : out_(out) {
    const std::string members = members_of(head);
    out_.write("{" + members + (members.empty() ? "" : ",") + Json(array_name).dump() +
               ":[");
}

void JsonArrayDocument::add(const Json& element) {
    if (!first_) out_.write(',');
    first_ = false;
    out_.write(element.dump());
}

void JsonArrayDocument::finish(const Json& tail) {
    const std::string members = members_of(tail);
    out_.write("]" + (members.empty() ? "" : "," + members) + "}\n");
}
