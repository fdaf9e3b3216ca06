#pragma once
// Reshaping the grid across line boundaries: the line split, the word wrap while typing and
// the paragraph refill, run by hand (F2) or automatically after deletions and splits.
#include "editor/editor_state.h"

/// Whether every cell of the line numbered n (from 1) is a blank.
bool line_is_blank(const EditorState& s, int number);
/// Whether the word that reaches the last column of line index l can go down a line without
/// pushing text off the grid: a line below it, and the grid's last line blank.
bool can_wrap_below(const EditorState& s, int l);
/// Breaks the cursor's line at the cursor and moves the cursor to the next line. Refused
/// as the text being full, nothing moved, when the grid's last line holds text; returns
/// false then.
bool split_line(EditorState& s);
/// Moves the word that ends in the last column of the cursor's line to a new line below (on
/// the line before the grid's last, into that blank line) and leaves the cursor on the typed
/// character. Pre: can_wrap_below the cursor's line.
void wrap_word(EditorState& s);
/// Refills the rest of the paragraph when the next line's first word would fit on the row's
/// line; off while Scroll Lock is on.
void auto_reformat(EditorState& s, int start_col, int row);
/// Refills the paragraph from the row's line, start column on, one blank between words.
void reformat_paragraph(EditorState& s, int start_col, int row);
/// Removes lines paragraph_first to paragraph_last; the rest of the grid moves up.
void remove_lines(EditorState& s);
