/*
 * Puts a short message in a framed window, holds the program until one key is read, then closes
 * the window and blanks the status row.
 */
#include "tools/notice.h"

#include "screen/services.h"
#include "screen/window.h"

namespace {

// Columns 6 to 75, rows 9 to 15: room for four lines of 66 characters and the key prompt.
constexpr int notice_left = 6;
constexpr int notice_top = 9;
constexpr int notice_right = 75;
constexpr int notice_bottom = 15;
constexpr std::uint8_t notice_attribute = 0x4F;

}  // namespace

void show_failure_notice(Console& console, std::string_view lines) {
    auto window = open_window(console, notice_left, notice_top, notice_right, notice_bottom,
                              nullptr, 0, border_double, notice_attribute, notice_attribute);
    std::string text;
    // With "ab\ncd" (size 5) start goes 0, 3, 6, and 6 ends the loop. The test is <= so that an
    // empty text still gives one blank row.
    for (std::size_t start = 0, row = 0; start <= lines.size() && row < 3; ++row) {
        std::size_t end = lines.find('\n', start);
        if (end == std::string_view::npos) end = lines.size();
        text += "  ";
        text += lines.substr(start, std::min<std::size_t>(end - start, 66));
        text += '\n';
        start = end + 1;
    }
    window_print(console, *window, text + "\n  Press any key");
    show_status(console, "Press any key");
    read_key(console);
    close_window(console, std::move(window));
    show_status(console);
}
