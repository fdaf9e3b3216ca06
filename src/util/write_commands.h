#pragma once
// The commands that change the base. Each takes the same write lock as the full-screen
// program (waiting for it at most --wait seconds, then exit 4), refuses a damaged base with
// exit 3 (but repair, which mends it, restore, which replaces it, and init, which makes a new
// one), and writes bodies before the records that point at them.
#include "util/command.h"

void add_init_command(CLI::App& app, UtilContext& ctx);
void add_post_command(CLI::App& app, UtilContext& ctx);
void add_import_command(CLI::App& app, UtilContext& ctx);
void add_mark_command(CLI::App& app, UtilContext& ctx);
void add_purge_command(CLI::App& app, UtilContext& ctx);
void add_compress_command(CLI::App& app, UtilContext& ctx);
void add_restore_command(CLI::App& app, UtilContext& ctx);
void add_repair_command(CLI::App& app, UtilContext& ctx);
