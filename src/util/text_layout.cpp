#include "util/text_layout.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr char blank = ' ';
constexpr std::size_t tab_blanks = 4;

/// Writes the lines of the grid one after another, refusing to go past its last line.
class GridWriter {
  public:
    explicit GridWriter(TextGrid& grid) : grid_(grid) { grid_.clear(); }
    bool put(std::string_view piece) {
        if (line_ >= grid_lines) return false;
        if (piece.empty()) return true;  // an empty view may hold no pointer
        std::memcpy(grid_.data() + line_ * grid_width + column_, piece.data(), piece.size());
        column_ += static_cast<int>(piece.size());
        return true;
    }
    int column() const { return column_; }
    bool next_line() {
        ++line_;
        column_ = 0;
        return line_ < grid_lines;
    }

  private:
    TextGrid& grid_;
    int line_ = 0;
    int column_ = 0;
};

std::string expand_tabs(std::string_view line) {
    std::string out;
    for (char c : line) {
        if (c == '\t')
            out.append(tab_blanks, blank);
        else
            out += c;
    }
    return out;
}

/// One line of the text, wrapped as typing wraps it. False when the grid is full.
bool lay_out_line(GridWriter& out, std::string_view line) {
    // Trailing blanks show nothing; a line that fits the typed width is typed as it stands
    // (every word fits behind the one before), most lines of most texts.
    const std::size_t shown = line.find_last_not_of(blank);
    if (out.column() == 0 && (shown == std::string_view::npos || shown < typed_line_width))
        return out.put(line.substr(0, shown + 1));
    std::size_t at = 0;
    while (at < line.size()) {
        const std::size_t word_start = line.find_first_not_of(blank, at);
        if (word_start == std::string_view::npos) break;  // trailing blanks show nothing
        const std::size_t word_end = std::min(line.find(blank, word_start), line.size());
        std::string_view blanks = line.substr(at, word_start - at);
        std::string_view word = line.substr(word_start, word_end - word_start);
        at = word_end;
        const bool fits = out.column() + blanks.size() + word.size() <= typed_line_width;
        if (!fits && out.column() > 0) {
            if (!out.next_line()) return false;
            blanks = {};  // the wrapped word starts its line
        }
        // Blanks that would reach the last column are not kept: the word starts the next line.
        blanks = blanks.substr(0, static_cast<std::size_t>(typed_line_width - out.column()));
        if (!out.put(blanks)) return false;
        while (out.column() + word.size() > typed_line_width) {
            // Longer than a line: the line takes what it can and the rest goes on below.
            const std::size_t room = static_cast<std::size_t>(typed_line_width - out.column());
            if (!out.put(word.substr(0, room)) || !out.next_line()) return false;
            word.remove_prefix(room);
        }
        if (!out.put(word)) return false;
    }
    return true;
}

}  // namespace

bool lay_out_text(std::string_view text, TextGrid& grid, LayoutFailure& failure) {
    GridWriter out(grid);
    if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
    std::size_t number = 0;
    std::size_t start = 0;
    for (bool more = true; more;) {
        const std::size_t end = text.find('\n', start);
        more = end != std::string_view::npos;
        const std::string_view line =
            text.substr(start, more ? end - start : std::string_view::npos);
        start = end + 1;
        ++number;
        // A line without a tab is laid out as it stands, not copied.
        const bool laid =
            (number == 1 || out.next_line()) &&
            (line.find('\t') == std::string_view::npos ? lay_out_line(out, line)
                                                       : lay_out_line(out, expand_tabs(line)));
        if (!laid) {
            failure.line = number;
            return false;
        }
    }
    return true;
}
