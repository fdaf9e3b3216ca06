#pragma once
// F5 in a Reply: the answered message's text put into the grid as a quotation.
#include <span>
#include <string>
#include <vector>

#include "editor/editor_state.h"

/// The quotation of the text: each non-blank line "> " and the line, wrapped at blanks to
/// lines of at most `usable` characters, each of them "> " again (a word longer than a line
/// is broken); a blank line stays blank. Blank lines at the end are left out.
std::vector<std::string> quoted_lines(std::span<const std::string> text, int usable);
/// Inserts the quotation of quote_source at the cursor's line, the lines below moving down,
/// as many lines as the grid has room for (the bell when it has none); the cursor goes to
/// the start of the line after it. Nothing to quote: nothing happens, without a sound.
void insert_quote(EditorState& s);
