#include "messages/composer.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "editor/edit_text.h"
#include "messages/composer_internal.h"
#include "messages/dead_letter.h"
#include "messages/message_list.h"
#include "messages/save_notice.h"
#include "messages/viewer.h"
#include "msgbase/message_base.h"
#include "screen/services.h"

namespace {

constexpr std::size_t answered_subject_kept = 32;
constexpr std::size_t subject_limit = 36;

/// Appends the message; on failure tells the operator why. The grid is left as it was.
bool save_message(Context& ctx, MessageHeader& header) {
    FileFailure error;
    if (append_message(ctx.base, header, ctx.grid, ctx.console.platform().now(), error))
        return true;
    show_notice(ctx.console, save_failure_look(ctx.colors), save_failure_text(error));
    return false;
}

/// The editor and the MESSAGE ACTION menu until Save (true) or Abort (false); with
/// menu_first the menu comes before the editor (after a failed save).
bool compose_body(Context& ctx, const Window& body_window, bool menu_first,
                  std::span<const std::string> quote) {
    for (;;) {
        if (!menu_first) edit_body(ctx, body_window, write_mode, {{}, quote});
        menu_first = false;
        const char choice = message_action_menu(ctx);
        if (choice != 'C') return choice == 'S';
    }
}

/// The editor and the menu until the message is saved or abandoned; after a failed save the
/// menu comes back with the text as it was, so Save can be tried again.
bool write_and_save(Context& ctx, const Window& body_window, MessageHeader& header,
                    std::span<const std::string> quote) {
    bool menu_first = false;
    while (compose_body(ctx, body_window, menu_first, quote)) {
        if (save_message(ctx, header)) return true;
        menu_first = true;
    }
    return false;
}

/// The list's first row and bar move to the new message, the last of the base.
void show_new_message(Context& ctx, std::uint16_t number) {
    ListState& list = ctx.list;
    list.current_message = number;
    if (list.top_message == 0) {
        list.top_message = number;
    } else if (number >= list.top_message + (list_page_rows - 1)) {
        list.top_message = static_cast<std::uint16_t>(number - (list_page_rows - 1));
    }
    const MessageList view = message_list(ctx);
    draw_page(view, list.top_message);
    paint_bar(ctx.console, list_left, number - list.top_message + list_first_row, list_width,
              ctx.colors.list_bar);
}

/// The lines of message n's text as the viewer shows them, for F5 to quote.
std::vector<std::string> text_lines(Context& ctx, unsigned n) {
    MessageHeader header;
    TextGrid grid;
    read_message(ctx, n, header, grid);
    std::vector<std::string> lines;
    for (int l = 0; l < grid_lines; ++l) {
        const char* cells = reinterpret_cast<const char*>(grid.data()) + l * grid_width;
        std::string line(cells, grid_width);
        std::replace(line.begin(), line.end(), '\0', ' ');  // shown as blanks
        lines.push_back(std::move(line));
    }
    return lines;
}

}  // namespace

std::string reply_subject(std::uint16_t number, std::string_view answered_re) {
    const std::string_view kept = answered_re.substr(0, answered_subject_kept);
    char text[64];
    std::snprintf(text, sizeof text, "(%u)-%.*s", unsigned{number}, static_cast<int>(kept.size()),
                  kept.data());
    return std::string(text).substr(0, subject_limit);
}

void reply_message(Context& ctx) {
    HeaderBytes bytes{};
    if (ctx.list.top_message == 0 || !read_header(ctx.base, ctx.list.current_message, bytes)) {
        beep(ctx.console);
        return;
    }
    const MessageHeader answered = decode_header(bytes);
    const std::string to(header_text(answered.from));
    const std::string subject = reply_subject(answered.number, header_text(answered.re));
    const std::vector<std::string> quote = text_lines(ctx, ctx.list.current_message);
    add_message(ctx, to, subject, answered.flags & MSG_PRIVATE ? 'Y' : 'N', quote);
}

void add_message(Context& ctx, std::optional<std::string_view> to,
                 std::optional<std::string_view> subject, char private_choice,
                 std::span<const std::string> quote) {
    // A full base could not save the message: said before anything is typed (its number
    // would be the 65,536th, which 16 bits cannot hold).
    if (ctx.base.message_count >= max_message_count) {
        show_notice(ctx.console, save_failure_look(ctx.colors),
                    save_failure_text(refusal_failure(FileRefusal::base_full)));
        return;
    }
    MessageHeader header;
    auto header_window = open_header_window(ctx.console);
    bool saved = false;
    if (enter_header(ctx, header, to, subject, private_choice) != key::esc) {
        auto body_window = open_body_window(ctx.console);
        ctx.grid.clear();
        try {
            saved = write_and_save(ctx, *body_window, header, quote);
        } catch (TerminalLost& lost) {
            lost.set_note(keep_dead_letter(header, ctx.grid));  // the text must not be lost too
            throw;
        }
        close_window(ctx.console, std::move(body_window));
    }
    close_window(ctx.console, std::move(header_window));
    if (saved) show_new_message(ctx, header.number);
}
