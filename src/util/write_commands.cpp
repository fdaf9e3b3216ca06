// The commands that change the base, in the order of --help.
#include "util/command.h"

std::span<const CommandAdder> write_commands() {
    return {};
}
