#pragma once
// The message list of the main screen: which message is on the first list row, which one
// is current and on which screen row its highlight bar stands; the drawing of a page and
// of a row, the six list keys and the Delete and Private marks.
#include <cstdint>

#include "msgbase/message_base.h"
#include "screen/color_scheme.h"
#include "screen/console.h"

/// The MESSAGES window that holds the list (the main screen opens it). Its interior attribute
/// is the same on a colour and a monochrome screen.
constexpr Rect messages_window_frame{1, 2, 80, 23};
constexpr std::uint8_t messages_interior_attr = 0x6E;  // yellow on brown

constexpr int list_first_row = 4;
constexpr int list_last_row = 22;
constexpr int list_page_rows = 19;
constexpr int list_left = 3;  // columns 3 to 78
constexpr int list_width = 76;

struct ListState {
    std::uint16_t top_message = 0;
    std::uint16_t current_message = 0;
    int current_row = 3;
    // The base's replaced_count when the page was drawn: the rows show those files.
    std::uint32_t drawn_replaced_count = 0;
};

/// What the list works on: the screen, the base, the list's state and the colours.
struct MessageList {
    Console& console;
    MessageBase& base;
    ListState& state;
    const ColorScheme& colors;
};

/// Makes first the top message and draws the 19 list rows from it (no bar).
void draw_page(MessageList list, std::uint16_t first);
void paint_list_bar(MessageList list);
/// Down, Up, Home, End, PgUp, PgDn; false for any other key.
bool handle_list_key(MessageList list, KeyCode key);
/// Flips a flag bit of the current message on disk and redraws its mark, under the base's
/// write lock. When another instance has replaced the files since the page was drawn (a
/// Compress renumbers) or the base has become shorter than the list, nothing is written:
/// the page is drawn afresh and the key refused.
void toggle_mark(MessageList list, std::uint8_t bit, char mark, int column);
/// Draws the page afresh from the files now open, the list clamped to the base and the bar
/// painted, when another instance replaced the files since the page was drawn or the base
/// is shorter than the list; true if so.
bool redraw_if_replaced(MessageList list);
/// current_row from current_message and top_message.
void recompute_current_row(ListState& state);
