#pragma once
// A text from the shell laid into the grid by the editor's own rules, as if it were typed
// with Enter at the end of each of its lines: a word that would reach the last column goes
// to the next line (a word longer than a line is broken after 67 characters), an empty line
// stays an empty line, the last column of every line stays blank.
#include <cstddef>
#include <string>
#include <string_view>

#include "msgbase/body.h"

/// The columns a typed line holds: all but the last, which the editor keeps blank.
constexpr int typed_line_width = grid_width - 1;

struct LayoutFailure {
    std::size_t line = 0;  // of the text, from 1: where it no longer fits the grid
};

/// Lays out text (code page 437 bytes, lines ending in LF; a tab is four blanks, as the
/// editor's Tab types them) into grid; false with the overflowing line when the text needs
/// more than the grid's 30 lines.
bool lay_out_text(std::string_view text, TextGrid& grid, LayoutFailure& failure);
