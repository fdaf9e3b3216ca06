/*
 * Finds the command word in raw arguments and, when it is not a known command, composes an answer
 * with a suggestion. command_word skips options to reach the word; unknown_command_text passes a
 * bad one to nearest_command, which ranks the names by typing_distance and gives up when even the
 * best is too far off.
 */
#include "util/command_words.h"

#include <algorithm>

namespace {

// Only the two-argument form takes the next argument along. "--directory=DIR" is a single argument
// and is skipped as any other option.
bool takes_value(const std::string& arg) {
    return arg == "-d" || arg == "--directory";
}

/// Optimal string alignment distance: a swap of two neighbours counts as one mistake.
std::size_t typing_distance(const std::string& a, const std::string& b) {
    // d[i][j] is the distance between the first i letters of a and the first j of b. "lsit"
    // against "list" ends at 1 by the swap step, where changes alone would give 2.
    std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
    for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
    for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i)
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t change = a[i - 1] == b[j - 1] ? 0 : 1;
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + change});
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    return d[a.size()][b.size()];
}

std::string lower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

}  // namespace

std::optional<CommandWord> command_word(const std::vector<std::string>& args, std::size_t from) {
    for (std::size_t i = from; i < args.size(); ++i) {
        if (takes_value(args[i])) {
            ++i;
            continue;
        }
        // After "--" the next argument is the word even if it begins with a dash.
        if (args[i] == "--")
            return i + 1 < args.size() ? std::optional<CommandWord>({i + 1, args[i + 1]})
                                       : std::nullopt;
        if (!args[i].empty() && args[i][0] == '-') continue;
        return CommandWord{i, args[i]};
    }
    return std::nullopt;
}

std::string nearest_command(const std::string& word, const std::vector<std::string>& names) {
    const std::string typed = lower(word);
    std::string best;
    std::size_t best_distance = 0;
    for (const std::string& name : names) {
        // A beginning typed whole ("comp", "rep") is nearer than any spelling.
        const std::size_t distance =
            typed.size() >= 2 && name.starts_with(typed) ? 0 : typing_distance(typed, name);
        // Strictly less, so of two names equally near the earlier in the list wins. The empty test
        // lets the first name in whatever its distance.
        if (best.empty() || distance < best_distance) {
            best = name;
            best_distance = distance;
        }
    }
    // Further than a third of the word (two letters at least) is another word, not a slip.
    const std::size_t near_enough = std::max<std::size_t>(2, typed.size() / 3);
    // A 5-letter word may be 2 mistakes away, a 9-letter word 3.
    return best_distance <= near_enough ? best : std::string();
}

std::string unknown_command_text(const std::string& word, const std::vector<std::string>& names) {
    std::string text = "papyron-util: \"" + word + "\" is not a command.";
    const std::string nearest = nearest_command(word, names);
    if (!nearest.empty()) text += " Did you mean \"" + nearest + "\"?";
    text += "\nThe commands:";
    for (std::size_t i = 0; i < names.size(); ++i) text += (i ? ", " : " ") + names[i];
    text += "\nRun 'papyron-util help COMMAND' for what a command does and its options.\n";
    return text;
}
