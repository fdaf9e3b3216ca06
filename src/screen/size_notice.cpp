/*
 * Words and wraps the notice for a window that is too small, and tells which keys leave it.
 * size_notice_lines tries the long wording, falls back on the short one when the rows run out, and
 * finally drops the lines that still don't fit. The splitting is done by wrapped, which keeps
 * lines within the window's width.
 */
#include "screen/size_notice.h"

#include <sstream>
#include <utility>

namespace {

std::string whole_notice(int columns, int rows) {
    return "PAPYRON needs a window of at least 80 x 25: please enlarge it. This one is " +
           std::to_string(columns) + " x " + std::to_string(rows) +
           ". What you type waits until then; q or Esc quits.";
}

std::string short_notice(int columns, int rows) {
    return "80x25 needed, this is " + std::to_string(columns) + "x" + std::to_string(rows) +
           "; q quits";
}

// Greedy, at spaces; a word longer than the width is cut into pieces of the width.
std::vector<std::string> wrapped(const std::string& text, std::size_t width) {
    std::vector<std::string> lines;
    std::istringstream words(text);
    std::string word, line;
    while (words >> word) {
        for (; word.size() > width; word.erase(0, width)) {
            // The line begun so far goes out first to keep the order. A 25-letter word at width 10
            // then gives two pieces of 10 and leaves 5 to start the next line.
            if (!line.empty()) lines.push_back(std::exchange(line, {}));
            lines.push_back(word.substr(0, width));
        }
        if (word.empty()) continue;
        if (!line.empty() && line.size() + 1 + word.size() > width)
            lines.push_back(std::exchange(line, {}));
        line += (line.empty() ? "" : " ") + word;
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

}  // namespace

std::vector<std::string> size_notice_lines(int columns, int rows) {
    // A width of 0 would never shorten a word in wrapped, and its loop would not end.
    if (columns < 1 || rows < 1) return {};
    const auto width = static_cast<std::size_t>(columns);
    const auto height = static_cast<std::size_t>(rows);
    std::vector<std::string> lines = wrapped(whole_notice(columns, rows), width);
    if (lines.size() > height) lines = wrapped(short_notice(columns, rows), width);
    if (lines.size() > height) lines.resize(height);
    return lines;
}

bool quits_from_size_notice(KeyCode key) {
    constexpr KeyCode ctrl_c = 3;
    return key == 'q' || key == 'Q' || key == key::esc || key == ctrl_c;
}
