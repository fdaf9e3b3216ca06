#pragma once
// Find, Compress and the viewer leave the list with the chosen message on the first list row.
#include <cstdint>

#include "messages/context.h"

/// Draws the page from message first (0: the empty list), makes it current and paints the
/// bar on row 4 when there is one; the menu loop then sets current_row.
void show_list_from(Context& ctx, std::uint16_t first);
