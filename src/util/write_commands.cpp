// The commands that change the base, in the order of --help.
#include "util/write_commands.h"

std::span<const CommandAdder> write_commands() {
    static constexpr CommandAdder commands[] = {
        add_init_command,  add_post_command,     add_import_command,  add_mark_command,
        add_purge_command, add_compress_command, add_restore_command, add_repair_command,
    };
    return commands;
}
