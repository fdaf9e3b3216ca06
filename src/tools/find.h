#pragma once
// The Find command: a form for a pattern (number and the beginnings of To, From and Re) and
// a search from the message after the current one, wrapping to the first, the current last.
#include <cstdint>

#include "messages/context.h"
#include "msgbase/header.h"
#include "screen/window.h"

/// The whole command, from the menu; find_pattern keeps what was typed for the next Find.
void find_message(Context& ctx);
/// Writes the labels and the pattern's values into the form's window.
void draw_find_form(Context& ctx, Window& find_window);
/// Runs the form on find_pattern; returns the key that ended it, 27 when given up.
KeyCode enter_find_criteria(Context& ctx);
/// The number of the first message after the current one (wrapping, the current one last)
/// whose header fits the pattern, or 0.
std::uint16_t search_messages(Context& ctx, const MessageHeader& pattern);
/// True when the pattern's number is 0 or the header's stored number, and each non-empty
/// text of the pattern begins the header's text, letters of either case alike.
bool header_matches(const MessageHeader& pattern, const MessageHeader& header);
/// The "  Not Found" notice with the bell, for 17 to 18 timer ticks.
void show_not_found(Console& console);
