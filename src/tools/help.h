#pragma once
// The main screen's help: five fixed pages in a framed window, paged with PgDn and PgUp
// (or Down and Up) and left with Esc.
#include <array>
#include <string_view>

#include "screen/console.h"

constexpr int help_page_count = 5;
constexpr int help_page_lines = 14;   // rows above the prompt
constexpr int help_line_length = 59;  // so that no line wraps in the 60-column text area

/// The pages' texts, lines separated by '\n', none ending in one.
extern const std::array<std::string_view, help_page_count> help_pages;

/// The whole Help command: opens the window, pages, and puts the screen back on Esc.
void show_help(Console& console);
/// The page loop inside the help window; returns on Esc.
void browse_help(Console& console);
/// Clears the text area and draws the page and its prompt.
void show_help_page(Console& console, int page);
