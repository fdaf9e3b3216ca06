#pragma once
// The notice shown instead of the screen while the window is smaller than 80 x 25: what the
// program needs, what the window is, that keys typed meanwhile wait, and the way out. Free of
// any terminal library, so that its fit can be checked for every size.
#include <string>
#include <vector>

#include "screen/keys.h"

/// The notice's lines for a window of the size: the whole notice wrapped at words to the
/// width where it fits the rows, else the short form, wrapped and cut as far as it fits.
std::vector<std::string> size_notice_lines(int window_columns, int window_rows);

/// Whether the key, typed while the notice shows, ends the program (q, Esc, Ctrl-C).
bool quits_from_size_notice(KeyCode key);
