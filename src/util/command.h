#pragma once
// How a command of papyron-util is put together. Each command lives in a file of its own
// and has one function that adds it to the tool:
//
//   void add_list_command(CLI::App& app, UtilContext& ctx) {
//       auto options = std::make_shared<ListOptions>();          // owned by the callback
//       CLI::App& command = add_command(app, ctx, "list", "One line per message");
//       add_filter_options(command, options->filter);
//       command.callback([&ctx, options] { ctx.status = run_list(ctx, *options); });
//   }
//
// and one line in the table of read_commands.cpp. A command that writes has a row in the table
// of write_commands.cpp instead, which names what it needs of the base (write_commands.h). A
// command reports a failure by throwing UtilError (or UsageError); what it returns is the exit
// status.
#include <CLI/CLI.hpp>
#include <span>
#include <string>

#include "util/exit_status.h"
#include "util/output.h"

/// What every command is handed: the options common to all and where the output goes.
struct UtilContext {
    UtilContext(Output& output, std::string& error_text, const char* pcplus_value)
        : out(output), errors(error_text), pcplus(pcplus_value) {}
    Output& out;
    std::string& errors;      // what goes to standard error once the command ends
    const char* pcplus;       // the PCPLUS variable, where papyron looks for the base
    std::string directory;    // -d DIR; empty: the base is found as papyron finds it
    bool json = false;        // --json: one JSON document instead of text
    bool raw = false;         // --raw, on the commands that have it
    bool quiet = false;       // -q: the summary line and errors only, for cron
    double wait_seconds = 5;  // --wait, on the commands that write: for another's lock
    /// Whether the lines about each message go out: not with -q (JSON is always whole).
    bool details() const { return !quiet || json; }
    int status = exit_status::done;
};

using CommandAdder = void (*)(CLI::App& app, UtilContext& ctx);

/// The commands that only read the base, in the order of --help.
std::span<const CommandAdder> read_commands();
/// Adds the commands that change the base, in the order of --help (write_commands.cpp).
void add_write_commands(CLI::App& app, UtilContext& ctx);

/// Adds a subcommand with the options every command has: -d DIR and --json.
CLI::App& add_command(CLI::App& app, UtilContext& ctx, const std::string& name,
                      const std::string& description);
/// Adds --raw: the stored bytes instead of UTF-8, never to a terminal.
void add_raw_option(CLI::App& command, UtilContext& ctx);
/// Puts the output in raw mode when --raw was given (a UsageError on a terminal).
void apply_raw_option(UtilContext& ctx, Output& out);

/// Runs the tool on its arguments; what goes to standard output goes to out, failures and
/// usage errors to errors. The exit status.
int run_util(int argc, const char* const* argv, Output& out, std::string& errors,
             const char* pcplus);
