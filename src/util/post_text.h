#pragma once
// The text of a new message as it comes from a file or standard input: UTF-8, turned into
// code page 437 bytes through the screen's table.
#include <string>
#include <string_view>

/// The text's bytes with its line ends as LF (a CR before an LF dropped) and its tabs kept.
/// A character with no code page 437 form is a UsageError naming its line and column, or
/// becomes '?' when lossy.
std::string post_text_to_cp437(std::string_view utf8, bool lossy);
/// The same for a header text from an option (To, From, Re), named in the error.
std::string post_field_to_cp437(std::string_view utf8, const std::string& option, bool lossy);
