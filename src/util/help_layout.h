#pragma once
// The help texts laid out for an 80-column terminal: a line wider than that is broken at its
// last blank that fits, and goes on under the descriptions' column (an option's or a
// command's line) or under its own start (a paragraph).
#include <cstddef>
#include <string>
#include <string_view>

constexpr std::size_t help_width = 80;

/// The text with every line of more than `width` bytes broken at blanks; an indented line
/// goes on at `column`, an unindented one at its start. A word longer than the room stays
/// whole.
std::string fit_help_lines(std::string_view text, std::size_t column,
                           std::size_t width = help_width);
