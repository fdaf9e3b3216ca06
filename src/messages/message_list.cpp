#include "messages/message_list.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>

#include "messages/message_list_internal.h"
#include "msgbase/base_lock.h"
#include "msgbase/header.h"
#include "msgbase/marks.h"
#include "screen/services.h"

namespace {

constexpr std::uint8_t list_rows = list_page_rows;
// A line scrolled into the list comes in blank in the window's own attribute.
constexpr std::uint8_t list_scroll_fill = messages_interior_attr;
// The rows below the last message are blanked to the window's inner edge, one column past
// the rows themselves.
constexpr int blanked_right = messages_window_frame.interior().right;

// A text field as a C string, bounded by its size even without a NUL.
template <std::size_t N>
std::string field(const std::array<char, N>& text) {
    return std::string(header_text(text));
}

// Writes a row's 76 characters at the cursor as glyphs, whatever bytes the texts hold.
void put_row(Console& console, const std::uint8_t* record) {
    char text[list_width + 1];
    format_list_row(record, text);
    for (int i = 0; i < list_width; ++i) console.put_glyph(static_cast<std::uint8_t>(text[i]));
}

/// Draws a message's row in list_bar from column 3 of the cursor's row.
void draw_list_row(MessageList l, std::uint16_t message) {
    HeaderBytes record;
    if (!read_header(l.base, message, record)) return;
    l.console.set_attribute(l.colors.list_bar);
    put_row(l.console, record.data());
}

void remove_list_bar(MessageList l) {
    paint_bar(l.console, list_left, l.state.current_row, list_width, l.colors.list_text);
}

void list_down(MessageList l) {
    ListState& s = l.state;
    if (s.current_message >= l.base.message_count) return beep(l.console);
    remove_list_bar(l);
    if (s.current_row < list_last_row) {
        ++s.current_row;
        ++s.current_message;
    } else {
        scroll_region_up(l.console, list_left, list_first_row, list_left + list_width - 1,
                         list_last_row, list_scroll_fill);
        l.console.move_cursor(list_left, list_last_row);
        ++s.current_message;
        draw_list_row(l, s.current_message);
        ++s.top_message;
    }
    paint_list_bar(l);
}

void list_up(MessageList l) {
    ListState& s = l.state;
    if (s.current_message <= 1) return beep(l.console);
    remove_list_bar(l);
    if (s.current_row > list_first_row) {
        --s.current_row;
        --s.current_message;
    } else {
        scroll_region_down(l.console, list_left, list_first_row, list_left + list_width - 1,
                           list_last_row, list_scroll_fill);
        l.console.move_cursor(list_left, list_first_row);
        --s.current_message;
        draw_list_row(l, s.current_message);
        --s.top_message;
    }
    paint_list_bar(l);
}

void list_home(MessageList l) {
    ListState& s = l.state;
    if (s.current_message <= 1) return beep(l.console);
    if (s.top_message > 1) {
        draw_page(l, 1);
    } else {
        remove_list_bar(l);
    }
    s.current_row = list_first_row;
    s.top_message = 1;
    s.current_message = 1;
    paint_list_bar(l);
}

void list_end(MessageList l) {
    ListState& s = l.state;
    const std::uint16_t count = l.base.message_count;
    if (s.current_message >= count) return beep(l.console);
    if (count - s.top_message < list_rows - 1) {
        remove_list_bar(l);
    } else {
        draw_page(l, static_cast<std::uint16_t>(count - (list_rows - 1)));
    }
    s.current_message = count;
    recompute_current_row(s);
    paint_list_bar(l);
}

void list_page_up(MessageList l) {
    ListState& s = l.state;
    if (s.top_message <= 1) return beep(l.console);
    draw_page(l, s.top_message > list_rows ? static_cast<std::uint16_t>(s.top_message - list_rows)
                                           : std::uint16_t{1});
    s.current_message = static_cast<std::uint16_t>(s.top_message + s.current_row - list_first_row);
    paint_list_bar(l);
}

void list_page_down(MessageList l) {
    ListState& s = l.state;
    const unsigned count = l.base.message_count;
    if (s.top_message + (list_rows - 1u) >= count) return beep(l.console);
    draw_page(l, static_cast<std::uint16_t>(s.top_message + list_rows));
    const unsigned next = s.current_message + list_rows;
    s.current_message = static_cast<std::uint16_t>(next <= count ? next : count);
    recompute_current_row(s);
    paint_list_bar(l);
}

}  // namespace

void recompute_current_row(ListState& s) {
    s.current_row = s.current_message - s.top_message + list_first_row;
}

void format_list_row(const std::uint8_t* record, char* row_text) {
    HeaderBytes bytes;
    std::copy_n(record, header_record_size, bytes.begin());
    const MessageHeader h = decode_header(bytes);
    // Date and time are cut to 8 so that the marks stay in columns 76 and 78.
    std::snprintf(row_text, list_width + 1, "%5u %-15.15s %-15.15s %-16.16s %-8.8s %-8.8s %c %c",
                  static_cast<unsigned>(h.number), field(h.to).c_str(), field(h.from).c_str(),
                  field(h.re).c_str(), field(h.date).c_str(), field(h.time).c_str(),
                  (h.flags & MSG_PRIVATE) ? 'P' : ' ', (h.flags & MSG_DELETED) ? 'D' : ' ');
}

void draw_page(MessageList l, std::uint16_t first) {
    l.state.top_message = first;
    l.state.drawn_replaced_count = l.base.replaced_count;
    l.console.set_attribute(l.colors.list_text);
    // One read brings the whole page: the records follow one another from one position.
    std::array<std::uint8_t, list_rows * header_record_size> page{};
    const unsigned records = read_header_run(l.base, first, list_rows, page.data());
    int row = list_first_row;
    for (unsigned i = 0; i < records; ++i, ++row) {
        l.console.move_cursor(list_left, row);
        put_row(l.console, page.data() + i * header_record_size);
    }
    // The scope is taken on a full page too, so that the whole screen is the text window
    // (the cursor on its first cell) after every page.
    const TextWindowScope below(
        l.console, {list_left, std::min(row, list_last_row), blanked_right, list_last_row});
    if (row <= list_last_row) l.console.clear_window();
}

void paint_list_bar(MessageList l) {
    paint_bar(l.console, list_left, l.state.current_row, list_width, l.colors.list_bar);
}

bool handle_list_key(MessageList l, KeyCode key) {
    struct Action {
        KeyCode key;
        void (*run)(MessageList);
    };
    static constexpr Action actions[] = {
        {key::down, list_down}, {key::up, list_up},        {key::home, list_home},
        {key::end, list_end},   {key::pgup, list_page_up}, {key::pgdn, list_page_down},
    };
    for (const Action& a : actions) {
        if (a.key != key) continue;
        if (l.state.top_message == 0) {
            beep(l.console);  // no messages: every list key is refused
        } else {
            a.run(l);
        }
        return true;
    }
    return false;
}

namespace {

/// Keeps top_message and current_message within 1 to count (both 0 for none) and the
/// current message on the page.
void clamp_list_state(ListState& s, std::uint16_t count) {
    if (count == 0) {
        s.top_message = s.current_message = 0;
        s.current_row = list_first_row - 1;
        return;
    }
    s.current_message = std::clamp<std::uint16_t>(s.current_message, 1, count);
    s.top_message = std::clamp<std::uint16_t>(s.top_message, 1, s.current_message);
    if (s.current_message - s.top_message >= list_rows)
        s.top_message = static_cast<std::uint16_t>(s.current_message - (list_rows - 1));
    recompute_current_row(s);
}

}  // namespace

bool redraw_if_replaced(MessageList l) {
    if (l.state.drawn_replaced_count == l.base.replaced_count &&
        l.state.current_message <= l.base.message_count)
        return false;
    clamp_list_state(l.state, l.base.message_count);
    draw_page(l, l.state.top_message);
    if (l.state.top_message != 0) paint_list_bar(l);
    return true;
}

void toggle_mark(MessageList l, std::uint8_t bit, char mark, int column) {
    ListState& s = l.state;
    if (s.top_message == 0) return beep(l.console);
    const BaseWriteLock lock(l.base);
    if (!lock.held()) return beep(l.console);
    // Positions name other messages now: flipping one would mark the wrong message.
    if (redraw_if_replaced(l)) return beep(l.console);
    std::uint8_t flags = 0;
    FileFailure failure;
    if (!flip_mark(l.base, s.current_message, bit, flags, failure)) return beep(l.console);
    l.console.set_attribute(l.colors.list_bar);
    l.console.move_cursor(column, s.current_message - s.top_message + list_first_row);
    l.console.put_char((flags & bit) ? static_cast<std::uint8_t>(mark) : ' ');
}
