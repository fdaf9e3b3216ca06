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
        const auto length =
            static_cast<std::size_t>(std::to_chars(digits, std::end(digits), value).ptr - digits);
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
    /// The field cut at width characters (one byte is one glyph), padded to it.
    template <std::size_t N>
    void cut_field(const std::array<char, N>& bytes, std::size_t width) {
        const std::string_view shown = shown_field(bytes, raw_).substr(0, width);
        end_ = raw_ ? std::copy(shown.begin(), shown.end(), end_) : put_cp437_as_utf8(end_, shown);
        blanks(width - shown.size());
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

ListWidths list_widths_for(std::size_t columns) {
    // The main screen's row: number 5, To 15, From 15, Re 16, date 8, time 8, P D, blanks
    // between: 76 columns, as on its 80-column screen. Wider than 80, each text gains in turn
    // up to its whole field; narrower than 76, Re loses first, then From and To, down to 4.
    constexpr std::size_t screen_row = 76, screen = 80, least = 4;
    ListWidths widths{15, 15, 16, true};
    std::size_t* fields[] = {&widths.to, &widths.from, &widths.re};
    const std::size_t whole[] = {30, 30, 36};
    for (std::size_t spare = columns > screen ? columns - screen : 0; spare > 0;) {
        bool grew = false;
        for (std::size_t i = 0; i < 3 && spare > 0; ++i)
            if (*fields[i] < whole[i]) {
                ++*fields[i];
                --spare;
                grew = true;
            }
        if (!grew) break;
    }
    for (std::size_t short_by = columns < screen_row ? screen_row - columns : 0; short_by > 0;) {
        bool shrank = false;
        for (std::size_t i = 3; i-- > 0 && short_by > 0;)
            if (*fields[i] > least) {
                --*fields[i];
                --short_by;
                shrank = true;
            }
        if (!shrank) break;
    }
    return widths;
}

void write_list_heading(Output& out, const ListWidths& widths) {
    const auto column = [&out](std::string_view name, std::size_t width) {
        out.write(' ');
        out.write(name.substr(0, width));
        out.blanks(width - std::min(width, name.size()));
    };
    out.write("Msg #");
    column("To", widths.to);
    column("From", widths.from);
    column("Re", widths.re);
    column("Date", 8);
    column("Time", 8);
    out.write(" P D\n");
}

void write_list_line(Output& out, const MessageHeader& h, const ListWidths& widths) {
    ListLine line(out.raw());
    line.number(h.number, 5);
    const auto put = [&](const auto& field, std::size_t width) {
        line.text(" ");
        if (widths.cut)
            line.cut_field(field, width);
        else
            line.field(field, width);
    };
    put(h.to, widths.to);
    put(h.from, widths.from);
    put(h.re, widths.re);
    put(h.date, 8);
    put(h.time, widths.cut ? 8 : 0);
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

void write_text_lines(Output& out, const BodyLines& lines) {
    for (const std::string_view line : lines) {
        out.cp437(line);
        out.write('\n');
    }
}

void write_message_as_text(Output& out, const MessageHeader& header, const BodyLines& lines) {
    write_viewer_header(out, header);
    write_text_lines(out, lines);
}

Json text_lines_json(const BodyLines& lines) {
    Json json = Json::array();
    for (const std::string_view line : lines) json.push_back(cp437_to_utf8(line));
    return json;
}
