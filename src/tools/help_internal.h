#pragma once
// The help pages and the drawing of one, for the tests.
#include <array>
#include <string_view>

#include "screen/console.h"

constexpr int help_page_count = 6;
constexpr int help_page_lines = 14;   // rows above the prompt
constexpr int help_line_length = 59;  // so that no line wraps in the 60-column text area

/// The pages' texts, lines separated by '\n', none ending in one.
extern const std::array<std::string_view, help_page_count> help_pages;

/// Clears the text area and draws the page and its prompt.
void show_help_page(Console& console, int page);
