#pragma once
// papyron's command line: an optional directory of the message base, --help and --version.
// With no arguments the base is looked for as always (the current directory, then PCPLUS).
#include <string>

struct CommandLine {
    bool run = true;  // false: end at once with `status` (help, version, a usage error)
    int status = 0;
    std::string directory;  // the base's directory; empty when none was given
};

/// Reads the arguments; the help or version text is added to `out`, a usage error to `errors`
/// (exit status 2).
CommandLine parse_command_line(int argc, const char* const* argv, std::string& out,
                               std::string& errors);

/// Whether the directory given on the command line can hold the base; otherwise `error` names
/// it and says why.
bool usable_directory(const std::string& directory, std::string& error);
