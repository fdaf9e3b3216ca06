#include "messages/viewer.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "editor/edit_text.h"
#include "messages/list_from.h"
#include "msgbase/answered_message.h"
#include "msgbase/body.h"
#include "msgbase/file_io.h"
#include "msgbase/message_base.h"
#include "screen/services.h"

namespace {

constexpr WindowLooks header_window_looks{nullptr, 0, border_double, message_border_attr,
                                          message_interior_attr};
// Its top line is the header window's bottom line, so the two make one box.
constexpr Rect body_window_frame{4, 6, 76, 20};
constexpr WindowLooks body_window_looks{nullptr, 0, border_hung, message_border_attr,
                                        message_interior_attr};
// The editor is handed a copy of the body window one column further right and three
// narrower: its text area is then columns 6 to 73, 68 columns, the width of a grid line.
constexpr int text_area_shift = 1;
constexpr int text_area_narrowing = 3;

/// The header as read; a record cut short keeps zeros (empty texts) where bytes are missing.
/// False when it was cut short.
bool read_message_header(Context& ctx, unsigned n, MessageHeader& header) {
    HeaderBytes bytes{};
    const bool whole = read_header(ctx.base, n, bytes);
    header = decode_header(bytes);
    return whole;
}

/// Fills the grid with the message's text. A text cut short by the end of the file shows
/// what was there; a header cut short shows no text, since its offset cannot be trusted.
void load_message_text(Context& ctx, const MessageHeader& header, bool header_whole,
                       TextGrid& grid) {
    if (!header_whole) {
        grid.clear();
        return;
    }
    std::vector<std::uint8_t> buffer(std::size_t{header.body_length} + 1);
    const bool whole = read_body(ctx.base, header.body_offset, header.body_length, buffer.data());
    load_body(grid, buffer.data(), loadable_body_length(buffer.data(), header.body_length, whole));
}

template <std::size_t N>
std::string text_of(const std::array<char, N>& field) {
    return std::string(header_text(field));
}

/// The three header lines in the header area.
void show_header(Console& console, const MessageHeader& header) {
    const TextWindowScope area(console, header_area);
    console.move_cursor(2, 1);
    // Date and time are cut to the 8 characters this system writes, so that a foreign record
    // without their NULs cannot push line 1 past the area's edge.
    console.put_text("Msg: %-6u To: %-35s %.8s %.8s\n%10s From: %s\n%12s Re: %-36s %7s %7s",
                     unsigned{header.number}, text_of(header.to).c_str(),
                     text_of(header.date).c_str(), text_of(header.time).c_str(), "",
                     text_of(header.from).c_str(), "", text_of(header.re).c_str(),
                     header.flags & MSG_PRIVATE ? "Private" : "",
                     header.flags & MSG_DELETED ? "Deleted" : "");
}

// The keys that end the editor in view mode besides Esc: the moves to another message, and
// Reply.
constexpr KeyCode viewer_keys[] = {key::left, key::right, '<', '>', 'R', 'r'};
// How many messages `>` can go back through; the oldest is forgotten beyond.
constexpr std::size_t back_depth = 16;

/// The message shown, and the messages `<` was pressed on, the latest last.
struct Browsing {
    std::uint16_t shown = 0;
    std::vector<std::uint16_t> back;
};

/// The message that message n answers, by the rule papyron-util's export threads by; 0 for
/// none. The messages before it are read in runs of records.
std::uint16_t answered_by(Context& ctx, std::uint16_t n) {
    MessageHeader reply;
    if (!read_message_header(ctx, n, reply) || !reply_prefix_number(header_text(reply.re)))
        return 0;
    AnsweredMessages earlier;
    const auto add = [&earlier](unsigned, const HeaderBytes&, const MessageHeader& header) {
        earlier.add(header);
        return true;
    };
    // Every earlier record or none: a position counted wrongly would name another message.
    if (n > 1 && for_each_header(system_file_ops(), ctx.base.header_file, 1, n - 1u, add) !=
                     RunsEnd::all_read)
        return 0;
    return static_cast<std::uint16_t>(earlier.find(reply).value_or(0));
}

/// The message that a viewer key moves to, 0 when there is none.
std::uint16_t message_for_key(Context& ctx, Browsing& b, KeyCode key) {
    switch (key) {
        case key::right:
            return b.shown < ctx.base.message_count ? static_cast<std::uint16_t>(b.shown + 1) : 0;
        case key::left:
            return b.shown > 1 ? static_cast<std::uint16_t>(b.shown - 1) : 0;
        case '<': {
            const std::uint16_t answered = answered_by(ctx, b.shown);
            if (answered == 0) return 0;
            if (b.back.size() == back_depth) b.back.erase(b.back.begin());
            b.back.push_back(b.shown);
            return answered;
        }
        case '>': {
            if (b.back.empty()) return 0;
            const std::uint16_t previous = b.back.back();
            b.back.pop_back();
            return previous;
        }
        default:
            return 0;
    }
}

/// Another message in the open windows: the header area cleared and written again, the
/// text from its top.
void show_in_windows(Context& ctx, std::uint16_t n) {
    MessageHeader header;
    const bool whole = read_message_header(ctx, n, header);
    load_message_text(ctx, header, whole, ctx.grid);
    ctx.console.set_attribute(message_interior_attr);
    {
        const TextWindowScope area(ctx.console, header_area);
        ctx.console.clear_window();
    }
    show_header(ctx.console, header);
}

/// The list moved to the message last shown, its page drawn from it as Find leaves it.
void follow_in_list(Context& ctx, std::uint16_t shown) {
    if (shown == ctx.list.current_message) return;
    show_list_from(ctx, shown);
    recompute_current_row(ctx.list);
}

}  // namespace

bool read_message(Context& ctx, unsigned n, MessageHeader& header, TextGrid& grid) {
    const bool whole = read_message_header(ctx, n, header);
    load_message_text(ctx, header, whole, grid);
    return whole;
}

std::unique_ptr<Window> open_header_window(Console& console) {
    return open_window(console, header_window_frame, header_window_looks);
}

std::unique_ptr<Window> open_body_window(Console& console) {
    return open_window(console, body_window_frame, body_window_looks);
}

ViewEnd view_message(Context& ctx) {
    if (ctx.list.current_message == 0) {
        beep(ctx.console);
        return ViewEnd::closed;
    }
    Browsing browsing{ctx.list.current_message, {}};
    MessageHeader header;
    read_message(ctx, browsing.shown, header, ctx.grid);
    auto header_window = open_header_window(ctx.console);
    auto body_window = open_body_window(ctx.console);
    show_header(ctx.console, header);
    KeyCode key = edit_body(ctx, *body_window, view_mode, {viewer_keys, {}});
    for (; key != key::esc && key != 'R' && key != 'r';
         key = edit_body(ctx, *body_window, view_mode, {viewer_keys, {}})) {
        const std::uint16_t next = message_for_key(ctx, browsing, key);
        if (next == 0) {
            beep(ctx.console);
            continue;
        }
        browsing.shown = next;
        show_in_windows(ctx, next);
    }
    close_window(ctx.console, std::move(body_window));
    close_window(ctx.console, std::move(header_window));
    follow_in_list(ctx, browsing.shown);
    return key == key::esc ? ViewEnd::closed : ViewEnd::reply;
}

KeyCode edit_body(Context& ctx, const Window& body_window, int mode, const EditorExtras& extras) {
    Window area = body_window;
    area.saved_cells.clear();
    area.left += text_area_shift;
    area.width -= text_area_narrowing;
    set_cursor_visible(ctx.console, mode != view_mode);
    show_status(ctx.console, mode == view_mode ? "Press ESC to exit" : "Press F1 for help");
    const KeyCode key =
        edit_text(ctx.console, area, mode, ctx.grid.data(), static_cast<int>(grid_size), extras);
    show_status(ctx.console);
    set_cursor_visible(ctx.console, false);
    return key;
}
