/*
 * Turns the program's arguments into a CommandLine and checks that a named directory exists. CLI11
 * does the parsing, and its exceptions are translated here into a status and text for the caller,
 * so nothing is printed and the process is not ended from here. The directory check is a separate
 * step, to be made once parsing has let the run go on.
 */
#include "shell/command_line.h"

#include <sys/stat.h>

#include <CLI/CLI.hpp>
#include <cerrno>
#include <sstream>

#include "msgbase/failure.h"
#include "version.h"

namespace {

constexpr const char* program_name = "papyron";

// Laid out by hand: the parser does not wrap its texts.
constexpr const char* description =
    "PAPYRON, the full-screen mail manager of a bulletin board's message base\n"
    "(pcplus.hdr and pcplus.msg), in an 80 x 25 window.";

constexpr const char* footer =
    "Without DIR the base is the one in the current directory, else the one in the\n"
    "directory named by PCPLUS; where neither holds one, an empty base is made in the\n"
    "current directory. papyron-util works on the same base from the shell and from\n"
    "scripts. See papyron(1) and papyron-util(1).";

}  // namespace

CommandLine parse_command_line(int argc, const char* const* argv, std::string& out,
                               std::string& errors) {
    CommandLine line;
    CLI::App app(description, program_name);
    app.set_version_flag("--version", version_line(program_name));
    app.add_option("DIR", line.directory,
                   "The base's directory, instead of the current one and PCPLUS")
        ->type_name("")
        ->check(CLI::Validator(
            // An empty name is no directory: taken for none, it would make a base elsewhere.
            [](const std::string& value) {
                // For CLI11 a non-empty result is the error message and an empty one accepts the
                // value.
                return value.empty() ? std::string("an empty text names no directory")
                                     : std::string();
            },
            ""));
    app.footer(footer);
    app.get_formatter()->column_width(14);
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        std::ostringstream text, error_text;
        line.run = false;
        // CLI11 also reports --help and --version by throwing, with exit code 0; its various error
        // codes all become 2.
        line.status = e.get_exit_code() == 0 ? 0 : 2;
        if (line.status == 0) {
            // exit only writes the text to the given streams and returns a code; it does not end
            // the process.
            app.exit(e, text, error_text);
            out += text.str();
        } else {
            errors += std::string(program_name) + ": " + e.what() + "\nUsage: " + program_name +
                      " [DIR]\nRun '" + program_name + " --help' for more.\n";
        }
    }
    return line;
}

bool usable_directory(const std::string& directory, std::string& error) {
    struct stat status;
    // stat follows symbolic links, so a link to a directory is accepted.
    if (stat(directory.c_str(), &status) != 0) {
        error = "Cannot use the directory " + directory + ": " + plain_reason(errno);
        return false;
    }
    if (!S_ISDIR(status.st_mode)) {
        // stat succeeded and set no errno, so the reason is given as ENOTDIR directly.
        error = "Cannot use the directory " + directory + ": " + plain_reason(ENOTDIR);
        return false;
    }
    return true;
}
