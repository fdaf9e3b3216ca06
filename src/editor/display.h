#pragma once
// How the grid appears in the text area and how the cursor and the view move over it.
#include "editor/editor_state.h"

/// Puts grid line top_line + row on the screen with one rectangle copy.
void draw_line(EditorState& s, int row);
void redraw_view(EditorState& s);
void cursor_up(EditorState& s);
/// Returns whether the cursor moved (it cannot below the grid's last line).
bool cursor_down(EditorState& s);
void cursor_left(EditorState& s);
void cursor_right(EditorState& s);
/// The cursor to the cell after the last character of its line (column 0 on an empty line).
void end_of_line(EditorState& s);
/// Sets text_end from the grid, turning the NULs behind the text into blanks.
void find_text_end(EditorState& s);
/// Insert mode: a block four scan lines high; overwrite mode: a bar of two.
void set_edit_cursor_shape(EditorState& s);
/// The hardware cursor onto the cursor's cell.
void place_hardware_cursor(EditorState& s);
