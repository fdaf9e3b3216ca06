/*
 * Rewords the error texts of the CLI11 parser. plain_parse_error tries the rules from the top, and
 * the first whose pattern fits the whole text builds the sentence from its captures, with helpers
 * that look up options and tidy lists and numbers. The patterns depend on the parser's exact
 * wording; a text that none fits is passed on unchanged. non_empty_value makes a check whose
 * message one of the rules picks up again, so those two have to change together.
 */
#include "util/parse_errors.h"

#include <regex>

namespace {

/// "--to NAME", or the option's name alone when it takes no value; for an argument that is
/// no option ("N"), its value's name and what it is.
std::string with_value(const CLI::App& command, const std::string& name) {
    const CLI::Option* option = command.get_option_no_throw(name);
    // A name the command does not know, or a flag, which has type size 0, is given back bare.
    if (!option || option->get_type_size() == 0 || option->get_type_name().empty()) return name;
    // The parser adds what a check takes to the name ("SECONDS:FLOAT in [0 - 3600]").
    const std::string value =
        option->get_type_name().substr(0, option->get_type_name().find_first_of(": "));
    // A leading dash marks an option, shown as typed; otherwise the value's name is followed by
    // the description in brackets.
    if (name.starts_with("-")) return name + " " + value;
    return value + " (" + option->get_description() + ")";
}

std::string listed(std::string names, const char* last_word) {
    // "[--deleted,--undeleted,--private]" -> "--deleted, --undeleted or --private"
    names = std::regex_replace(names, std::regex("[\\[\\]{}]"), "");
    names = std::regex_replace(names, std::regex(","), ", ");
    // Only the last comma becomes the word, so "a, b, c" with "or" reads "a, b or c". A single
    // name has no comma and stays as it is.
    const std::size_t last = names.rfind(", ");
    if (last != std::string::npos) names.replace(last, 2, std::string(" ") + last_word + " ");
    return names;
}

std::string trimmed_number(const std::string& text) {
    // "3600.000000" becomes "3600", while "0.5" stays, as only a point followed by nothing but
    // zeros is removed.
    return std::regex_replace(text, std::regex("\\.0+$"), "");
}

struct Rule {
    const char* pattern;
    std::string (*say)(const CLI::App& command, const std::smatch& m);
};

std::string command_name(const CLI::App& command) {
    // The top-level command has no parent and goes by the program's name.
    return command.get_parent() ? command.get_name() : std::string("papyron-util");
}

// Order matters: "(.+) is required" would also fit the subcommand and "Exactly 1 option" texts, so
// those stand above it. In the same way the unexpected argument with a leading dash comes before
// the one for any text.
const Rule rules[] = {
    {"A subcommand is required",
     [](const CLI::App&, const std::smatch&) { return std::string("A command is needed"); }},
    {"Could not convert: (.+) = (.*)",
     [](const CLI::App& c, const std::smatch& m) {
         return with_value(c, m[1]) + " takes a number; \"" + m[2].str() + "\" is not one";
     }},
    {"(.+): (.*) not in \\{(.*)\\}",
     [](const CLI::App&, const std::smatch& m) {
         return m[1].str() + " takes " + listed(m[3], "or") + ", not \"" + m[2].str() + "\"";
     }},
    {"(.+): Value (.*) not in range (.*) to (.*)",
     [](const CLI::App& c, const std::smatch& m) {
         // For an option --wait with value name SECONDS, "--wait: Value 5000 not in range 0 to
         // 3600" becomes "--wait SECONDS takes a number from 0 to 3600, not 5000".
         return with_value(c, m[1]) + " takes a number from " + trimmed_number(m[3]) + " to " +
                trimmed_number(m[4]) + ", not " + m[2].str();
     }},
    {"Exactly 1 option from (\\[.*\\]) is required and .* were given",
     [](const CLI::App& c, const std::smatch& m) {
         return command_name(c) + " takes only one of " + listed(m[1], "and");
     }},
    {"Exactly 1 option from (\\[.*\\]) is required",
     [](const CLI::App& c, const std::smatch& m) {
         return command_name(c) + " needs one of " + listed(m[1], "or");
     }},
    {"(.+) is required",
     [](const CLI::App& c, const std::smatch& m) {
         return command_name(c) + " needs " + with_value(c, m[1]);
     }},
    {"(.+): \\d+ required (.+) missing",
     [](const CLI::App& c, const std::smatch& m) {
         return with_value(c, m[1]) + " needs its value (" + m[2].str() + ") after it";
     }},
    {"The following arguments? (?:was|were) not expected: (-.*)",
     [](const CLI::App& c, const std::smatch& m) {
         return command_name(c) + " has no option " + m[1].str();
     }},
    {"The following arguments? (?:was|were) not expected: (.*)",
     [](const CLI::App& c, const std::smatch& m) {
         return command_name(c) + " takes no further argument: \"" + m[1].str() + "\"";
     }},
    {"(.+): At Most 1 required but received \\d+",
     [](const CLI::App& c, const std::smatch& m) {
         return with_value(c, m[1]) + " is given only once";
     }},
    {"(.+): takes (.+), not an empty text",
     [](const CLI::App& c, const std::smatch& m) {
         // Fits the message of non_empty_value once the parser has put the option's name and a
         // colon before it.
         return with_value(c, m[1]) + " takes " + m[2].str() + ", not an empty text";
     }},
    {"(.+) excludes (.+)",
     [](const CLI::App&, const std::smatch& m) {
         return m[1].str() + " and " + m[2].str() + " cannot be given together";
     }},
    {"(.+) requires (.+)",
     [](const CLI::App&, const std::smatch& m) {
         return m[1].str() + " goes only with " + m[2].str();
     }},
};

}  // namespace

std::string plain_parse_error(const CLI::App& command, const std::string& raw) {
    std::smatch match;
    // The captures point into raw, which outlives the call to say.
    for (const Rule& rule : rules)
        if (std::regex_match(raw, match, std::regex(rule.pattern))) return rule.say(command, match);
    // Also reached when a quoted value holds a line break, which "." does not match.
    return raw;
}

CLI::Validator non_empty_value(const std::string& what) {
    return CLI::Validator(
        [what](const std::string& value) {
            // For the parser an empty string means the value is accepted; any other is the error
            // text.
            return value.empty() ? "takes " + what + ", not an empty text" : std::string();
        },
        "");
}
