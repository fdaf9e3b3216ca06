#pragma once
// The editor's one entry: shows the caller's grid in a text area and takes keys until Esc.
#include <cstdint>

#include "screen/console.h"
#include "screen/window.h"

constexpr int view_mode = 0;
constexpr int write_mode = 1;

/// Edits size bytes of grid cells (30 lines of 68 for the system's callers) in the interior of
/// a shown window: window_copy is a copy of its record with left one greater and width three
/// less. edit_mode 0 only moves through the text; otherwise the full command set is on.
/// Returns on Esc with the grid holding the edited text.
void edit_text(Console& console, const Window& window_copy, int edit_mode, std::uint8_t* grid,
               int size);
