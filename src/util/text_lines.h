#pragma once
// A message's text as lines, laid out exactly as the editor loads it into the grid.
#include <string_view>

#include "msgbase/body.h"

/// The number of lines up to the last that holds anything but blanks (0 for an empty text).
int shown_line_count(const TextGrid& grid);
/// Line i (from 0) of the grid without its trailing blanks; NUL cells count as blanks, as
/// the screen shows them.
std::string_view shown_line(const TextGrid& grid, int line);
