#include "messages/viewer.h"

#include <cstring>
#include <string>
#include <vector>

#include "editor/edit_text.h"
#include "msgbase/body.h"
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
void load_message_text(Context& ctx, const MessageHeader& header, bool header_whole) {
    if (!header_whole) {
        ctx.grid.clear();
        return;
    }
    std::vector<std::uint8_t> buffer(std::size_t{header.body_length} + 1);
    const bool whole = read_body(ctx.base, header.body_offset, header.body_length, buffer.data());
    load_body(ctx.grid, buffer.data(),
              loadable_body_length(buffer.data(), header.body_length, whole));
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

}  // namespace

std::unique_ptr<Window> open_header_window(Console& console) {
    return open_window(console, header_window_frame, header_window_looks);
}

std::unique_ptr<Window> open_body_window(Console& console) {
    return open_window(console, body_window_frame, body_window_looks);
}

void view_message(Context& ctx) {
    if (ctx.list.current_message == 0) {
        beep(ctx.console);
        return;
    }
    MessageHeader header;
    const bool whole = read_message_header(ctx, ctx.list.current_message, header);
    load_message_text(ctx, header, whole);
    auto header_window = open_header_window(ctx.console);
    auto body_window = open_body_window(ctx.console);
    show_header(ctx.console, header);
    edit_body(ctx, *body_window, view_mode);
    close_window(ctx.console, std::move(body_window));
    close_window(ctx.console, std::move(header_window));
}

void edit_body(Context& ctx, const Window& body_window, int mode) {
    Window area = body_window;
    area.saved_cells.clear();
    area.left += text_area_shift;
    area.width -= text_area_narrowing;
    set_cursor_visible(ctx.console, mode != view_mode);
    show_status(ctx.console, mode == view_mode ? "Press ESC to exit" : "Press F1 for help");
    edit_text(ctx.console, area, mode, ctx.grid.data(), static_cast<int>(grid_size));
    show_status(ctx.console);
    set_cursor_visible(ctx.console, false);
}
