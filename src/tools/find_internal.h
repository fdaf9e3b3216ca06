#pragma once
// Find's pieces that the tests reach: the match of one header and the Not Found notice.
#include "msgbase/header.h"
#include "screen/console.h"

/// True when the pattern's number is 0 or the header's stored number, and each non-empty
/// text of the pattern begins the header's text, letters of either case alike.
bool header_matches(const MessageHeader& pattern, const MessageHeader& header);
/// The "  Not Found" notice with the bell, for 17 to 18 timer ticks.
void show_not_found(Console& console);
