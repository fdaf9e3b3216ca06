#pragma once
// The commands a message suggests, written as they would work when pasted: with the -d DIR
// that was given, the directory quoted for the shell where it needs to be.
#include <string>

#include "msgbase/message_base.h"
#include "util/command.h"

/// A word as the shell would take it back: bare when it holds nothing the shell acts on,
/// else in double quotes when they are enough, else in single quotes.
std::string shell_word(const std::string& word);

/// "papyron-util COMMAND" for the base, with " -d DIR" unless it is in the current directory.
std::string util_command(const MessageBase& base, const std::string& command);
/// The same for the files in directory (empty: the current one), a base's or another pair's.
std::string util_command(const std::string& directory, const std::string& command);
/// The same in single quotes, for a hint inside a sentence.
std::string quoted_command(const MessageBase& base, const std::string& command);
std::string quoted_command(const std::string& directory, const std::string& command);

/// The directory of the base in words: the path given, or the current one and its path.
std::string base_place(const MessageBase& base);

/// A UtilError (3) when the -d directory itself does not exist.
void refuse_missing_directory(const MessageBase& base);

/// A UtilError (3) when neither file of the base is where it was looked for: no base is
/// there, how to name one (-d, PCPLUS) and how to make one (init).
void refuse_missing_base(const UtilContext& ctx, const MessageBase& base);
