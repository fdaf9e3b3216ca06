#pragma once
// The editor's key loop on its own, for the tests and the fuzzer that start it mid-text.
#include "editor/editor_state.h"

/// The key loop of edit_text on a state set up by the caller; the key that ended it.
KeyCode run_editor(EditorState& s);
