#pragma once
// Typing refused because the text is full says so once on the status row, with one bell,
// instead of a bell for every key of a paste; the status row comes back at the next key
// that is not refused so.
#include "editor/editor_state.h"

/// The text has no room for what was typed: said unless it is being said already.
void refuse_as_full(EditorState& s);
/// Called before each key: the refusal of the key before is remembered.
void start_key_for_full_text(EditorState& s);
/// After each key: the status row as it was, unless the key was refused so.
void end_key_for_full_text(EditorState& s);
/// On leaving the editor: the status row as it was.
void stop_telling_full(EditorState& s);
