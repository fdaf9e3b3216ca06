// The tool as a whole: its commands, the options they share, and how a parse ends.
#include <algorithm>
#include <sstream>
#include <string_view>
#include <vector>

#include "msgbase/visible_text.h"
#include "util/command.h"
#include "util/command_words.h"
#include "util/help_layout.h"
#include "util/parse_errors.h"
#include "version.h"

namespace {

constexpr const char* program_name = "papyron-util";

// Called for the tool itself and, through add_command, for its commands, so these options are
// taken before or after the command word. They all write to the same ctx fields.
void add_shared_options(CLI::App& command, UtilContext& ctx) {
    command
        .add_option("-d,--directory", ctx.directory,
                    "The directory of pcplus.hdr and pcplus.msg (default: the current "
                    "directory, else $PCPLUS)")
        ->type_name("DIR")
        ->check(non_empty_value("a directory"));
    command.add_flag("--json", ctx.json, "One JSON document on standard output");
    command.add_flag("-q,--quiet", ctx.quiet,
                     "Only the summary line and errors: no line for each message, no progress");
}

/// The command being parsed when the error came (the tool itself before one was named).
const CLI::App& parsed_command(const CLI::App& app) {
    const CLI::App* command = &app;
    // Without a filter get_subcommands gives only the commands the parse has reached, in order, so
    // the last one is kept. An error before any command word leaves the tool itself.
    for (const CLI::App* sub : app.get_subcommands()) command = sub;
    return *command;
}

/// The usage line of the command being parsed when the error came (the tool's otherwise).
std::string usage_line(const CLI::App& app) {
    const CLI::App* command = &parsed_command(app);
    // make_usage belongs to CLI::Formatter, not to its base class, hence the cast. Any other
    // formatter gives null and the plain usage text below.
    auto formatter = std::dynamic_pointer_cast<CLI::Formatter>(command->get_formatter());
    const std::string name = command == &app
                                 ? std::string(program_name)
                                 : std::string(program_name) + " " + command->get_name();
    std::string usage = formatter ? formatter->make_usage(command, name)
                                  : std::string("Usage: ") + program_name + " COMMAND\n";
    std::size_t start = usage.find_first_not_of('\n');
    // A text of newlines alone is returned as it is, since substr would throw on npos.
    return usage.substr(start == std::string::npos ? 0 : start);
}

// Turns the exception that ended a parse into an exit status. CLI11 also throws for --help and
// --version, with exit code 0, so these come here too and are no errors. The app must still hold
// the state of that parse, because the usage line and the help hint name the command it had
// reached.
int report_parse_end(CLI::App& app, const CLI::ParseError& e, Output& out, std::string& errors) {
    if (e.get_exit_code() == 0) {  // --help or --version: the text goes to standard output
        std::ostringstream text, ignored;
        app.exit(e, text, ignored);
        const auto formatter = std::dynamic_pointer_cast<CLI::Formatter>(app.get_formatter());
        out.write(fit_help_lines(text.str(), formatter ? formatter->get_column_width() : 30));
        return exit_status::done;
    }
    const CLI::App& command = parsed_command(app);
    // An error in a command named show ends with "Run 'papyron-util help show' for more."; one
    // before any command word points to "papyron-util help".
    const std::string help = &command == &app
                                 ? std::string(program_name) + " help"
                                 : std::string(program_name) + " help " + command.get_name();
    errors += std::string(program_name) + ": " + plain_parse_error(command, e.what()) + ".\n" +
              usage_line(app) + "Run '" + help + "' for more.\n";
    return exit_status::usage;
}

// The filter that accepts everything makes get_subcommands list all registered commands instead of
// the parsed ones. Call it after the last command is added, or a missing one would be reported as
// unknown.
std::vector<std::string> command_names(const CLI::App& app) {
    std::vector<std::string> names;
    for (const CLI::App* command : app.get_subcommands([](const CLI::App*) { return true; }))
        names.push_back(command->get_name());
    return names;
}

/// The arguments the parser is given: "help" alone becomes --help, "help COMMAND" becomes
/// COMMAND --help. Empty, with the text in errors, when the command word is no command.
std::vector<std::string> arguments_to_parse(std::vector<std::string> args,
                                            const std::vector<std::string>& names,
                                            std::string& errors) {
    const auto known = [&](const std::string& word) {
        return std::find(names.begin(), names.end(), word) != names.end();
    };
    // The search starts at 1 because args[0] is the program's name.
    auto word = command_word(args, 1);
    if (word && word->word == "help") {
        // With {papyron-util, help, show} the erase leaves {papyron-util, show}; the second search
        // starts where help stood and finds show at 1, so --help goes in at 2. With help alone
        // nothing is found and --help goes at the end.
        args.erase(args.begin() + static_cast<std::ptrdiff_t>(word->index));
        word = command_word(args, word->index);
        args.insert(word ? args.begin() + static_cast<std::ptrdiff_t>(word->index + 1) : args.end(),
                    "--help");
    }
    // After "help COMMAND" word is already COMMAND, so a mistyped name is caught here in both
    // forms, before CLI11 sees it.
    if (word && !known(word->word)) {
        errors += unknown_command_text(word->word, names);
        return {};
    }
    return args;
}

}  // namespace

// The app owns the command, so the reference is good only as long as the app lives.
CLI::App& add_command(CLI::App& app, UtilContext& ctx, const std::string& name,
                      const std::string& description) {
    CLI::App& command = *app.add_subcommand(name, description);
    command.footer("See papyron-util(1) for the exit statuses and the JSON fields.");
    add_shared_options(command, ctx);
    return command;
}

// The command must come from add_command: get_option throws when --json has not been added yet.
// Giving both flags to the command is then a parse error.
void add_raw_option(CLI::App& command, UtilContext& ctx) {
    command
        .add_flag("--raw", ctx.raw,
                  "The stored code page 437 bytes instead of UTF-8 (to a file or a pipe only)")
        ->excludes(command.get_option("--json"));
}

// ctx.raw has its value only once the options are parsed, so call this while the command runs, not
// while it is being added.
void apply_raw_option(UtilContext& ctx, Output& out) {
    out.set_raw(ctx.raw);
}

namespace {

// Registers every option and command, rewrites the help forms, then parses. The commands do their
// work inside app.parse and leave their result in ctx.status, which is why their own exceptions
// are caught around it.
int run_command(int argc, const char* const* argv, Output& out, std::string& errors,
                const char* pcplus) {
    UtilContext ctx(out, errors, pcplus);
    CLI::App app(
        "The message base of papyron from the shell: list, show, search, export, "
        "count and check its messages; post, import, mark and purge them; compress, "
        "restore and repair the base.",
        program_name);
    app.set_version_flag("--version", version_line(program_name));
    app.require_subcommand(1);
    app.footer(
        "Run 'papyron-util COMMAND --help' for a command's options, and see papyron-util(1) "
        "for the exit statuses and the JSON fields.");
    add_shared_options(app, ctx);
    for (CommandAdder add : read_commands()) add(app, ctx);
    add_write_commands(app, ctx);
    // Registered so that it is listed and counts as a known word; arguments_to_parse takes the
    // word out before the parse.
    app.add_subcommand("help", "The list of commands; help COMMAND: what it does and its options");
    std::vector<std::string> args =
        arguments_to_parse(std::vector<std::string>(argv, argv + argc), command_names(app), errors);
    if (args.empty()) return exit_status::usage;
    // These pointers lead into the strings of args, which must not change until the parse is over.
    std::vector<const char*> parsed;
    for (const std::string& arg : args) parsed.push_back(arg.c_str());
    try {
        app.parse(static_cast<int>(parsed.size()), parsed.data());
        // Inside the try, so that an exception from writing the last output also becomes an exit
        // status.
        out.flush();
        return ctx.status;
    } catch (const CLI::ParseError& e) {
        return report_parse_end(app, e, out, errors);
    } catch (const ReaderGone&) {
        // Only a reading command lets it through: its reader has all it wanted (| head).
        return exit_status::done;
    } catch (const UtilError& e) {
        errors += std::string(program_name) + ": " + e.what() + "\n";
        if (e.status() == exit_status::usage) errors += usage_line(app);
        return e.status();
    }
}

}  // namespace

int run_util(int argc, const char* const* argv, Output& out, std::string& errors,
             const char* pcplus) {
    // Only the text added by this call is made visible; what the caller already had in errors
    // stays as it was.
    const std::size_t from = errors.size();
    const int status = run_command(argc, argv, out, errors, pcplus);
    // Arguments and file names echoed in the messages must not act on the terminal.
    errors.replace(from, std::string::npos, visible_text(std::string_view(errors).substr(from)));
    return status;
}
