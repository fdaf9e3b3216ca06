// The commands that only read, in the order of --help. Those that write are in write_commands.cpp.
#include "util/read_commands.h"

#include "util/command.h"

std::span<const CommandAdder> read_commands() {
    static constexpr CommandAdder commands[] = {
        add_list_command,   add_show_command,  add_search_command,
        add_export_command, add_stats_command, add_check_command,
    };
    return commands;
}
