#pragma once
// The notice's wrapping, for its tests.
#include <string>
#include <string_view>
#include <vector>

/// The text's lines ('\n' ends one) broken at spaces into lines of at most width characters.
/// A word longer than a whole line is broken where the line ends, starting on the line it
/// follows when there is room there; a line of the text that is empty stays an empty line.
std::vector<std::string> wrap_notice_text(std::string_view text, std::size_t width);
