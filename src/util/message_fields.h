#pragma once
// A message's header as the commands print it: in text, in JSON, and the JSON document
// that streams a list of them without holding the list.
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "msgbase/header.h"
#include "msgbase/message_base.h"
#include "util/local_clock.h"
#include "util/output.h"

class RawText;

/// JSON objects keep their members in the order written, so documents read in a fixed order.
using Json = nlohmann::ordered_json;

/// A text field's bytes as shown: up to its NUL (bounded by its size), or in raw mode the
/// whole field but its trailing NULs, so bytes behind a NUL show.
template <std::size_t N>
std::string_view shown_field(const std::array<char, N>& field, bool raw) {
    if (!raw) return header_text(field);
    std::size_t length = N;
    while (length > 0 && field[length - 1] == 0) --length;
    return {field.data(), length};
}

/// The header's fields as a JSON object under their stable names (docs/util-json.md):
/// position, number, to, from, subject, date, time, timestamp, private, deleted, flags,
/// body_offset, body_length. Written by hand, since an export writes one per message: the
/// texts are UTF-8 of glyphs, escaped as JSON requires. offsets: the zone's offsets kept
/// from earlier messages (null: each asked of the system).
std::string header_json_text(unsigned position, const MessageHeader& header,
                             LocalOffsets* offsets = nullptr);
/// The same object appended to out.
void append_header_json(std::string& out, unsigned position, const MessageHeader& header,
                        LocalOffsets* offsets);
/// The most bytes of that object: three bytes a glyph of each text (an escape is two), the
/// names, numbers and timestamp.
constexpr std::size_t header_json_most = 3 * sizeof(MessageHeader) + 320;
/// The same object written through text, which has room for header_json_most bytes.
void put_header_json(RawText& text, unsigned position, const MessageHeader& header,
                     LocalOffsets* offsets);
/// The same object with extra's members after the header's.
std::string header_json_text(unsigned position, const MessageHeader& header, const Json& extra);
/// The same as a value, for a command that picks fields out of it.
Json header_json(unsigned position, const MessageHeader& header);

/// Appends the number's decimal digits.
void append_decimal(std::string& out, std::uint64_t value);
/// Appends text (UTF-8) as a JSON string, quotes included.
void append_json_string(std::string& out, std::string_view text);

/// A count with commas between the thousands: 65,535.
std::string with_commas(std::uint64_t value);

/// "1 message", "65,535 messages": a count and its noun.
std::string counted(std::uint64_t value, const std::string& noun);
/// The same with the verb that agrees: counted(2, "message", "was", "were") is "2 messages
/// were"; an empty noun is left out: counted(1, "", "already was", "already were").
std::string counted(std::uint64_t value, const std::string& noun, const std::string& verb_one,
                    const std::string& verb_many);

/// The "P D" marks of a list line, blanks where a flag is clear and none after the last mark.
std::string_view flag_marks(std::uint8_t flags);
inline std::string_view flag_marks(const MessageHeader& header) {
    return flag_marks(header.flags);
}

/// One JSON object written member by member: the fixed members first, then one array whose
/// elements are written one at a time, so a base of any size takes no more memory.
class JsonArrayDocument {
  public:
    /// Writes head's members and opens the array named array_name.
    JsonArrayDocument(Output& out, const Json& head, const char* array_name);
    void add(const Json& element);
    /// Adds an element already written as JSON text.
    void add_text(std::string_view element);
    /// Closes the array, writes tail's members and ends the document.
    void finish(const Json& tail = Json::object());

  private:
    Output& out_;
    bool first_ = true;
};

/// The head of every command's JSON document: the base's two paths (header_file,
/// text_file) and its message_count.
Json base_json(const MessageBase& base);
