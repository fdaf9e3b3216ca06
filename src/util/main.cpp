// papyron-util: the message base from the shell. See docs/man/papyron-util.1.scd.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "util/command.h"

int main(int argc, char** argv) {
    Output out(STDOUT_FILENO, "the standard output");
    std::string errors;
    const int status = run_util(argc, argv, out, errors, std::getenv("PCPLUS"));
    std::fputs(errors.c_str(), stderr);
    return status;
}
