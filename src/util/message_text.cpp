#include "util/message_text.h"

#include <algorithm>
#include <array>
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

namespace {

/// One list line put together in memory and written in one piece: a listing of a whole
/// base is tens of thousands of them.
class ListLine {
  public:
    explicit ListLine(bool raw) : raw_(raw) {}
    void number(unsigned value, std::size_t width) {
        char digits[8];
        const auto length = static_cast<std::size_t>(std::to_chars(digits, std::end(digits), value).ptr - digits);
        blanks(width - std::min(width, length));
        text(std::string_view(digits, length));
    }
    template <std::size_t N>
    void field(const std::array<char, N>& bytes, std::size_t width) {
        const std::string_view shown = shown_field(bytes, raw_);
        if (raw_) {
            text(shown);
        } else {
            end_ = put_cp437_as_utf8(end_, shown);
        }
        blanks(width - std::min(width, shown.size()));
    }
    void text(std::string_view bytes) { end_ = std::copy(bytes.begin(), bytes.end(), end_); }
    std::string_view done() const { return {line_, static_cast<std::size_t>(end_ - line_)}; }

  private:
    void blanks(std::size_t count) { end_ = std::fill_n(end_, count, ' '); }

    // Every field at three bytes a glyph, the blanks between them, the number and the marks.
    static constexpr std::size_t capacity = 3 * sizeof(MessageHeader) + 64;
    bool raw_;
    char line_[capacity];
    char* end_ = line_;
};

}  // namespace

void write_list_line(Output& out, const MessageHeader& h) {
    ListLine line(out.raw());
    line.number(h.number, 5);
    line.text(" ");
    line.field(h.to, 30);
    line.text(" ");
    line.field(h.from, 30);
    line.text(" ");
    line.field(h.re, 36);
    line.text(" ");
    line.field(h.date, 8);
    line.text(" ");
    line.field(h.time, 0);
    if (const std::string_view marks = flag_marks(h); !marks.empty()) {
        line.text(" ");
        line.text(marks);
    }
    line.text("\n");
    out.write(line.done());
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
