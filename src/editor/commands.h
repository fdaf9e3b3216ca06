#pragma once
// The editor's commands, each acting on the state at the cursor.
#include <cstdint>

#include "editor/editor_state.h"

/// Types a printable character (a blank included) at the cursor in the current mode,
/// wrapping the word that reaches the last column; refused with the bell where it cannot go.
void type_char(EditorState& s, std::uint8_t ch);
/// Left: one cell back, to just after the text of the line above from column 0. Returns
/// whether the cursor moved (not on the grid's first cell).
bool move_left(EditorState& s);
/// Del: the rest of the line moves one cell left, then the paragraph may refill.
void delete_char(EditorState& s);
void backspace(EditorState& s);
/// Enter: a split in insert mode, the start of the next line in overwrite mode.
void enter(EditorState& s);
void tab_forward(EditorState& s);
void tab_back(EditorState& s);
void word_left(EditorState& s);
void word_right(EditorState& s);
/// F3: the rest of the word at the cursor and the blanks after it, on the cursor's line.
void delete_word(EditorState& s);
/// F4: the cursor's line goes and the lines below move up; nothing after the text.
void delete_line(EditorState& s);
void go_to_text_end(EditorState& s);
void toggle_insert(EditorState& s);
