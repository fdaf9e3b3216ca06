#pragma once
// The Find command: a form for a pattern (number and the beginnings of To, From and Re) and
// a search from the message after the current one, wrapping to the first, the current last.
#include <cstdint>

#include "messages/context.h"
#include "msgbase/header.h"

/// The whole command, from the menu; find_pattern keeps what was typed for the next Find.
void find_message(Context& ctx);
/// The number of the first message after the current one (wrapping, the current one last)
/// whose header fits the pattern, or 0.
std::uint16_t search_messages(Context& ctx, const MessageHeader& pattern);
