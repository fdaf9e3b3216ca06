#include "util/message_text.h"

#include <charconv>
#include <iterator>
#include <string>

#include "util/encoding.h"
#include "util/text_lines.h"

namespace {

constexpr char rule_byte = '\xC4';  // the frame line between the viewer's two windows
constexpr std::size_t rule_width = 71;

std::string padded_number(unsigned number, std::size_t width) {
    std::string text = std::to_string(number);
    if (text.size() < width) text.resize(width, ' ');
    return text;
}

}  // namespace

void write_list_line(Output& out, const MessageHeader& h) {
    const bool raw = out.raw();
    char digits[8];
    const std::size_t length = static_cast<std::size_t>(std::to_chars(digits, std::end(digits), h.number).ptr - digits);
    if (length < 5) out.blanks(5 - length);
    out.write(std::string_view(digits, length));
    out.write(' ');
    out.cp437_padded(shown_field(h.to, raw), 30);
    out.write(' ');
    out.cp437_padded(shown_field(h.from, raw), 30);
    out.write(' ');
    out.cp437_padded(shown_field(h.re, raw), 36);
    out.write(' ');
    out.cp437_padded(shown_field(h.date, raw), 8);
    out.write(' ');
    out.cp437(shown_field(h.time, raw));
    if (const std::string_view marks = flag_marks(h); !marks.empty()) {
        out.write(' ');
        out.write(marks);
    }
    out.write('\n');
}

void write_viewer_header(Output& out, const MessageHeader& header) {
    const bool raw = out.raw();
    out.write("Msg: " + padded_number(header.number, 6) + " To: ");
    out.cp437_padded(shown_field(header.to, raw), 35);
    out.write(' ');
    out.cp437(shown_field(header.date, raw));
    out.write(' ');
    out.cp437(shown_field(header.time, raw));
    out.write(std::string("\n") + std::string(10, ' ') + " From: ");
    out.cp437(shown_field(header.from, raw));
    out.write(std::string("\n") + std::string(12, ' ') + " Re: ");
    // The marks in the viewer's columns: Deleted stays in its place without Private.
    std::string marks = std::string(" ") + (header.flags & MSG_PRIVATE ? "Private" : "       ") +
                        (header.flags & MSG_DELETED ? " Deleted" : "");
    marks.erase(marks.find_last_not_of(' ') + 1);
    if (marks.empty()) {
        out.cp437(shown_field(header.re, raw));
    } else {
        out.cp437_padded(shown_field(header.re, raw), 36);
        out.write(marks);
    }
    out.write('\n');
    out.cp437(std::string(rule_width, rule_byte));
    out.write('\n');
}

void write_text_lines(Output& out, const TextGrid& grid) {
    const int count = shown_line_count(grid);
    for (int line = 0; line < count; ++line) {
        out.cp437(shown_line(grid, line));
        out.write('\n');
    }
}

void write_message_as_text(Output& out, const MessageHeader& header, const TextGrid& grid) {
    write_viewer_header(out, header);
    write_text_lines(out, grid);
}

Json text_lines_json(const TextGrid& grid) {
    Json lines = Json::array();
    const int count = shown_line_count(grid);
    for (int line = 0; line < count; ++line) lines.push_back(cp437_to_utf8(shown_line(grid, line)));
    return lines;
}
