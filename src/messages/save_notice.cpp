#include "messages/save_notice.h"

#include <algorithm>
#include <string>

#include "screen/services.h"
#include "screen/window.h"

namespace {

constexpr std::string_view press_any_key = "Press any key";
constexpr int notice_top = 10;
constexpr int notice_rows = 3;  // headline, detail, "Press any key"
constexpr int widest_line = screen_columns - 4;

/// "(writing FILE)" for a failed file call; nothing for a refusal.
std::string detail_of(const FileFailure& error) {
    if (error.path.empty()) return {};
    return std::string("(") + step_word(error.step) + " " + error.path + ")";
}

void put_line(Console& console, int row, std::string_view text) {
    console.move_cursor(2, row);
    const int shown = std::min<int>(static_cast<int>(text.size()), widest_line);
    console.put_text("%.*s", shown, text.data());
}

}  // namespace

std::string notice_headline(const FileFailure& error) {
    const std::string reason =
        error.reason.empty() ? "the message files could not be written" : error.reason;
    return "Message not saved: " + reason + ".";
}

void show_save_failure(Console& console, const ColorScheme& colors, const FileFailure& error) {
    const std::string headline = notice_headline(error);
    const std::string detail = detail_of(error);
    const int text_width = std::min<int>(
        widest_line,
        static_cast<int>(std::max({headline.size(), detail.size(), press_any_key.size()})));
    const int left = (screen_columns - (text_width + 4)) / 2 + 1;
    const int right = left + text_width + 3;
    auto window = open_window(console, left, notice_top, right, notice_top + notice_rows + 1,
                              nullptr, 0, border_double, colors.action_text, colors.action_text);
    console.set_text_window(left + 1, notice_top + 1, right - 1, notice_top + notice_rows);
    put_line(console, 1, headline);
    put_line(console, 2, detail);
    put_line(console, 3, press_any_key);
    console.set_text_window(1, 1, screen_columns, screen_rows);
    show_status(console, press_any_key);
    read_key(console);
    close_window(console, std::move(window));
}
