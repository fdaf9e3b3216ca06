#include "messages/notice.h"

#include <algorithm>
#include <string>

#include "messages/notice_internal.h"
#include "screen/services.h"
#include "screen/window.h"

namespace {

constexpr std::string_view press_any_key = "Press any key";
constexpr int frame = 2;  // the frame's two columns, or its two rows

/// Adds one word to the lines, breaking it when it is longer than a whole line.
void add_word(std::vector<std::string>& lines, std::string_view word, std::size_t width) {
    std::string& line = lines.back();
    if (line.empty() && word.size() <= width) {
        line = word;
        return;
    }
    if (!line.empty() && line.size() + 1 + word.size() <= width) {
        line += ' ';
        line += word;
        return;
    }
    if (word.size() <= width) {
        lines.emplace_back(word);
        return;
    }
    // Longer than any line: it fills this one as far as there is room, then the next ones.
    if (!line.empty() && line.size() + 2 <= width) {
        line += ' ';
    } else if (!line.empty()) {
        lines.emplace_back();  // no room for the space and a character
    }
    while (!word.empty()) {
        std::string& current = lines.back();
        const std::size_t room = width - current.size();
        current += word.substr(0, room);
        word.remove_prefix(std::min(room, word.size()));
        if (!word.empty()) lines.emplace_back();
    }
}

void wrap_line(std::vector<std::string>& lines, std::string_view line, std::size_t width) {
    lines.emplace_back();
    for (std::size_t start = 0; start < line.size();) {
        const std::size_t end = std::min(line.find(' ', start), line.size());
        if (end > start) add_word(lines, line.substr(start, end - start), width);
        start = end + 1;
    }
}

/// The text's widest line, or the prompt, whichever is wider.
int widest_line(std::string_view text) {
    std::size_t widest = press_any_key.size();
    for (std::size_t start = 0; start <= text.size();) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        widest = std::max(widest, end - start);
        start = end + 1;
    }
    return static_cast<int>(widest);
}

/// The frame, the wrapped lines and the prompt's row inside the frame.
struct NoticeLayout {
    Rect frame;
    std::vector<std::string> lines;
    int prompt_row;
};

NoticeLayout lay_out(const NoticeLook& look, std::string_view text) {
    const int widest_text = screen_columns - frame - 2 * look.margin;
    const int text_width = look.width > 0 ? look.width - frame - look.margin
                                          : std::min(widest_text, widest_line(text));
    std::vector<std::string> lines = wrap_notice_text(text, static_cast<std::size_t>(text_width));
    // Above the status row at the most; a text that still does not fit loses its last lines.
    const int most_rows = status_row - 1 - frame;
    const int prompt_rows = look.gap_before_prompt ? 2 : 1;
    if (static_cast<int>(lines.size()) + prompt_rows > most_rows)
        lines.resize(static_cast<std::size_t>(most_rows - prompt_rows));
    const int rows = std::max(look.least_rows, static_cast<int>(lines.size()) + prompt_rows);
    const int width = look.width > 0 ? look.width : text_width + 2 * look.margin + frame;
    const int left = (screen_columns - width) / 2 + 1;
    const int top = std::min(look.top, status_row - (rows + frame));
    const int prompt_row = static_cast<int>(lines.size()) + prompt_rows;
    return {{left, top, left + width - 1, top + rows + frame - 1}, std::move(lines), prompt_row};
}

void put_line(Console& console, int row, int margin, std::string_view text) {
    console.move_cursor(margin + 1, row);
    console.put_text("%.*s", static_cast<int>(text.size()), text.data());
}

}  // namespace

std::vector<std::string> wrap_notice_text(std::string_view text, std::size_t width) {
    std::vector<std::string> lines;
    for (std::size_t start = 0; start <= text.size();) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        wrap_line(lines, text.substr(start, end - start), width);
        start = end + 1;
    }
    return lines;
}

void show_notice(Console& console, const NoticeLook& look, std::string_view text) {
    const NoticeLayout layout = lay_out(look, text);
    const WindowLooks looks{nullptr, 0, border_double, look.attribute, look.attribute};
    auto window = open_window(console, layout.frame, looks);
    {
        const TextWindowScope inside(console, layout.frame.interior());
        console.set_attribute(look.attribute);
        int row = 1;
        for (const std::string& line : layout.lines) put_line(console, row++, look.margin, line);
        put_line(console, layout.prompt_row, look.margin, press_any_key);
    }
    show_status(console, press_any_key);
    read_key(console);
    close_window(console, std::move(window));
    show_status(console);
}
