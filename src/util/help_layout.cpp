/*
 * Splits the text at its newlines and fits each line by itself, appending to one output string, so
 * blank lines and a final newline are kept.
 */
#include "util/help_layout.h"

namespace {

constexpr std::size_t none = std::string::npos;

void fit_line(std::string line, std::size_t column, std::size_t width, std::string& out) {
    const bool indented = !line.empty() && line.front() == ' ';
    const std::string indent(indented && column < width ? column : 0, ' ');
    const std::size_t start = line.find_first_not_of(' ');
    std::size_t floor = start == none ? 0 : start;  // no break inside the indentation
    while (line.size() > width) {
        // The search starts at index width, not one before it: with a width of 80, a blank at
        // index 80 leaves exactly 80 bytes in front.
        const std::size_t blank = line.rfind(' ', width);
        if (blank == none || blank <= floor) break;  // a word longer than the room: kept whole
        const std::size_t end = line.find_last_not_of(' ', blank);
        const std::size_t next = line.find_first_not_of(' ', blank);
        out.append(line, 0, end + 1).push_back('\n');
        if (next == none) return;
        line = indent + line.substr(next);
        // The indent just added is blanks too; without this floor a long word behind it could be
        // broken at the indent again and again, without end.
        floor = indent.size();
    }
    out.append(line);
}

}  // namespace

std::string fit_help_lines(std::string_view text, std::size_t column, std::size_t width) {
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = text.find('\n', at);
        fit_line(std::string(text.substr(at, end == none ? none : end - at)), column, width, out);
        if (end == none) break;
        out.push_back('\n');
        at = end + 1;
    }
    return out;
}
