#pragma once
// The editor's one entry: shows the caller's grid in a text area and takes keys until Esc.
#include <cstdint>
#include <span>
#include <string>

#include "screen/console.h"
#include "screen/window.h"

constexpr int view_mode = 0;
constexpr int write_mode = 1;

/// What a caller may add to a call of the editor.
struct EditorExtras {
    /// Keys that end the call as Esc does; edit_text returns the one pressed.
    std::span<const KeyCode> exit_keys;
    /// The text that F5 quotes, one string a line (a Reply's answered message); none: F5
    /// does nothing.
    std::span<const std::string> quote_source;
};

/// Edits size bytes of grid cells (30 lines of 68 for the system's callers) in the interior of
/// a shown window: window_copy is a copy of its record with left one greater and width three
/// less. edit_mode 0 only moves through the text; otherwise the full command set is on.
/// Returns on Esc, or on one of the extras' exit keys, with the grid holding the edited text;
/// the key that ended it.
KeyCode edit_text(Console& console, const Window& window_copy, int edit_mode, std::uint8_t* grid,
                  int size, const EditorExtras& extras = {});
