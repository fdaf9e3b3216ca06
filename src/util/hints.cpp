/*
 * Builds the words of the hints and refusals that tell a user which command to run. A command
 * grows in layers: shell_word quotes the directory, util_command puts it behind -d, and
 * quoted_command wraps the result in single quotes. The forms that take a MessageBase pass on its
 * directory_prefix. The refusals look at the disk first and return without a word when what they
 * ask about is there.
 */
#include "util/hints.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>

#include "util/exit_status.h"

namespace {

bool plain_shell_byte(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::string_view("/._-+=:,@%").find(c) != std::string_view::npos;
}

// Only ENOENT counts: a path that cannot be looked at for another reason, such as a lack of
// rights, is not reported as missing.
bool missing(const std::string& path) {
    struct stat status;
    return system_file_ops().link_status(path, status) != 0 && errno == ENOENT;
}

}  // namespace

std::string base_place(const MessageBase& base) {
    if (!base.directory_prefix.empty()) return base.directory_prefix;
    char here[PATH_MAX];
    return getcwd(here, sizeof here) ? std::string("the current directory (") + here + ")"
                                     : std::string("the current directory");
}

void refuse_missing_directory(const MessageBase& base) {
    if (!base.directory_prefix.empty() && missing(base.directory_prefix))
        throw UtilError(exit_status::unreadable,
                        "There is no directory " + base.directory_prefix + " (-d)");
}

std::string shell_word(const std::string& word) {
    // An empty word needs quotes as well, or the shell would drop it.
    if (!word.empty() && std::all_of(word.begin(), word.end(), plain_shell_byte)) return word;
    // Double quotes where they are enough, so that a hint can stand in single quotes.
    if (word.find_first_of("$`\"\\!") == std::string::npos) return "\"" + word + "\"";
    std::string quoted = "'";
    // A single quote cannot stand within single quotes, so each one closes them, adds an escaped
    // quote and opens them again: it's$1 becomes 'it'\''s$1'.
    for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

std::string util_command(const std::string& place, const std::string& command) {
    std::string text = "papyron-util " + command;
    std::string directory = place;
    // "/bbs/" becomes "/bbs", but the root "/" stays, since an empty directory would mean the
    // current one.
    if (directory.size() > 1 && directory.back() == '/') directory.pop_back();
    if (!directory.empty()) text += " -d " + shell_word(directory);
    return text;
}

std::string util_command(const MessageBase& base, const std::string& command) {
    return util_command(base.directory_prefix, command);
}

std::string quoted_command(const std::string& directory, const std::string& command) {
    return "'" + util_command(directory, command) + "'";
}

std::string quoted_command(const MessageBase& base, const std::string& command) {
    return quoted_command(base.directory_prefix, command);
}

void refuse_missing_base(const UtilContext& ctx, const MessageBase& base) {
    if (!missing(base.header_path) || !missing(base.text_path)) return;
    // Asked before the general message: a missing directory makes both files missing too, and is
    // the more exact cause.
    refuse_missing_directory(base);
    std::string text = std::string("No message base in ") + base_place(base) + ": neither " +
                       header_file_name + " nor " + text_file_name + " is there";
    if (ctx.directory.empty() && ctx.pcplus && *ctx.pcplus)
        text += std::string(", and PCPLUS (") + ctx.pcplus + ") holds no base either";
    text +=
        ". Name the base's directory with -d DIR or the PCPLUS variable, or create an "
        "empty base there with: " +
        util_command(base, "init");
    throw UtilError(exit_status::unreadable, text);
}
