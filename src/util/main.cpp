// papyron-util: the message base from the shell. See docs/man/papyron-util.1.scd.
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "util/command.h"

int main(int argc, char** argv) {
    // A reader that goes away (| head) must not end a command halfway through a write: the
    // write fails with EPIPE instead, and the command stops where it is safe to.
    std::signal(SIGPIPE, SIG_IGN);
    // Past a file size limit a write must fail (EFBIG) and be taken back, not end the command
    // with part of a body on disk.
    std::signal(SIGXFSZ, SIG_IGN);
    Output out(STDOUT_FILENO, "the standard output");
    std::string errors;
    const int status = run_util(argc, argv, out, errors, std::getenv("PCPLUS"));
    std::fputs(errors.c_str(), stderr);
    return status;
}
