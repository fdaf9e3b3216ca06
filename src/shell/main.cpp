// PAPYRON: a full-screen mail manager for a bulletin board operator's message base.
// The message base is in the directory given as the one argument; without it, in the current
// directory or in the directory named by PCPLUS.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "messages/context.h"
#include "msgbase/visible_text.h"
#include "screen/terminal_platform.h"
#include "shell/command_line.h"
#include "shell/startup.h"

namespace {

// One line on standard error; the arguments, paths and names in it shown so that none acts on
// the terminal.
void tell(const std::string& text) {
    std::fprintf(stderr, "papyron: %s\n", visible_text(text).c_str());
}

// After the terminal is put back: what happened, and where unsaved work went. A hang-up, or a
// SIGTERM or SIGQUIT, with nothing to tell ends silently, as the signal always ended it.
// A quit from the notice of a small window ends as a quit does, with only the note.
int report_lost_terminal(const TerminalLost& lost) {
    const bool tell_why = !lost.quit() && (lost.ending_signal() == 0 || !lost.note().empty());
    if (tell_why) tell(lost.what());
    if (!lost.note().empty()) tell(lost.note());
    end_as_signalled(lost);
    return lost.quit() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    // Past a file size limit a write must fail (EFBIG), so that Save and Compress undo it
    // and say why, instead of the signal ending the program in the middle of a write.
    std::signal(SIGXFSZ, SIG_IGN);
    try {
        std::string out, error;
        const CommandLine line = parse_command_line(argc, argv, out, error);
        std::fputs(out.c_str(), stdout);
        std::fputs(visible_text(error).c_str(), stderr);
        if (!line.run) return line.status;
        // Before the terminal is taken: the error is read where the command was typed.
        if (!line.directory.empty() && !usable_directory(line.directory, error)) {
            tell(error);
            return 1;
        }
        TerminalPlatform platform;
        Context ctx(platform);
        bool ran = false;
        try {
            ran = run_program(ctx, BasePlace{std::getenv("PCPLUS"), line.directory}, error);
        } catch (const TerminalLost& lost) {
            platform.shutdown();
            return report_lost_terminal(lost);
        }
        platform.shutdown();
        if (!ran) {
            tell(error);
            return 1;
        }
        return 0;
    } catch (const std::exception& e) {
        tell(e.what());
        return 1;
    }
}
