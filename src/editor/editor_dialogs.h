#pragma once
// The two pop-ups of the editor: the erase confirmation (F10) and the key help (F1).
#include "editor/editor_state.h"

/// Asks before blanking the whole text; Y erases, N or Esc keep it, other keys are ignored.
void confirm_erase(EditorState& s);
/// Shows the twelve help lines until any key is pressed, then puts the text area back.
void show_editor_help(EditorState& s);
