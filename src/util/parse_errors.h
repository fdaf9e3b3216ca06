#pragma once
// The parser's own error texts ("Could not convert: N = abc", "[Option Group: mark]") said
// again in the tool's voice: a sentence naming the option and what it takes.
#include <CLI/CLI.hpp>
#include <string>

/// The sentence for the parser's message raw, for the command being parsed (the tool's own
/// options when it is the tool); raw itself when no rule knows it.
std::string plain_parse_error(const CLI::App& command, const std::string& raw);

/// A check for an option whose value names something (a directory, a date): an empty value is
/// refused, never taken for the option left out ("-d ''" is no base in the current directory).
CLI::Validator non_empty_value(const std::string& what);
