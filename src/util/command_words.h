#pragma once
// The command a command line names, found before the parser sees it, so that a word that is
// no command is answered with the nearest one and the list, and "help COMMAND" works.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

/// The first argument from index `from` on that is neither an option nor the value of
/// -d/--directory, with its index; none when there is no such argument.
struct CommandWord {
    std::size_t index;
    std::string word;
};
std::optional<CommandWord> command_word(const std::vector<std::string>& args, std::size_t from);

/// The name nearest to word by letters missing, extra, wrong or swapped; empty when none is
/// near enough to be what was meant.
std::string nearest_command(const std::string& word, const std::vector<std::string>& names);

/// The lines for a word that is no command: the word, the nearest command, the list.
std::string unknown_command_text(const std::string& word, const std::vector<std::string>& names);
