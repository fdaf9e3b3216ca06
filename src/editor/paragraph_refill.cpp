// The paragraph refill: the words of a paragraph, from a start column of its first line on,
// laid out again greedily with one blank between them.
#include <algorithm>
#include <cstring>

#include "editor/display.h"
#include "editor/reformat.h"

namespace {

// The refill reads from a copy of the paragraph and lays the words out in a second one, so
// that a loaded line with its last column filled, or a word longer than a line, can never
// make the writing overtake the reading. The grid changes only when the words fit.
struct Refill {
    EditorState& s;
    int first;  // line indexes of the paragraph
    int last;
    int region_start;  // grid offset of the first cell refilled
    int region_end;    // grid offset after the paragraph
    int line = 0;      // writing line and column
    int col = 0;
    int last_used = 0;  // the last line that received a character

    int usable() const { return s.line_width - 1; }
    std::uint8_t* out(int l, int c) { return s.scratch_out.data() + l * s.line_width + c; }

    // Pre: the line has room for count cells from the writing column.
    void write(const std::uint8_t* chars, int count) {
        std::memcpy(out(line, col), chars, static_cast<std::size_t>(count));
        last_used = line;
        col += count + 1;  // and the blank after it
    }
    bool next_line() {
        ++line;
        col = 0;
        return line <= last;
    }
    // A word goes where it ends by the usable width, else at the start of the next line; a
    // word longer than a whole line fills lines of its own, usable() characters each.
    bool place(const std::uint8_t* word, int length) {
        while (length > 0) {
            if (col + length <= usable()) {
                write(word, length);
                return true;
            }
            if (col > 0) {
                if (!next_line()) return false;
                continue;
            }
            write(word, usable());
            word += usable();
            length -= usable();
            if (!next_line()) return false;
        }
        return true;
    }
    bool lay_out_words() {
        const std::uint8_t* in = s.scratch_in.data();
        int p = region_start;
        while (p < region_end) {
            while (p < region_end && in[p] == blank) ++p;
            if (p == region_end) break;
            const int word = p;
            while (p < region_end && in[p] != blank) ++p;
            if (!place(in + word, p - word)) return false;
        }
        return true;
    }
    bool run(int start_col) {
        const std::size_t length = static_cast<std::size_t>(region_end - region_start);
        std::memcpy(s.scratch_in.data() + region_start, s.grid + region_start, length);
        std::memset(s.scratch_out.data() + region_start, blank, length);
        line = first;
        col = start_col;
        last_used = first;
        if (!lay_out_words()) return false;
        std::memcpy(s.grid + region_start, s.scratch_out.data() + region_start, length);
        return true;
    }
};

int paragraph_last_number(const EditorState& s, int first_number) {
    int n = first_number + 1;
    while (n < s.line_count && !line_is_blank(s, n)) ++n;
    return n - 1;
}

// One blank stays between the text kept before the start column and the first word moved.
int adjusted_start(const EditorState& s, int l, int start_col) {
    const std::uint8_t* cells = s.line(l);
    start_col = std::clamp(start_col, 0, s.line_width);
    if (start_col > 0 && start_col < s.line_width && cells[start_col - 1] != blank &&
        cells[start_col] == blank)
        ++start_col;
    return start_col;
}

}  // namespace

void reformat_paragraph(EditorState& s, int start_col, int row) {
    const int first = s.top_line + row;
    if (line_is_blank(s, first + 1)) return;
    s.paragraph_first = first + 1;
    s.paragraph_last = paragraph_last_number(s, s.paragraph_first);
    start_col = adjusted_start(s, first, start_col);
    Refill refill{s, first, s.paragraph_last - 1, first * s.line_width + start_col,
                  s.paragraph_last * s.line_width};
    if (refill.run(start_col)) {
        s.paragraph_first = refill.last_used + 2;  // the first line number the refill left empty
        if (s.paragraph_first <= s.paragraph_last) remove_lines(s);
    }
    s.paragraph_first = 0;
    s.paragraph_last = 0;
    redraw_view(s);
    find_text_end(s);
}
