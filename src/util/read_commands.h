#pragma once
// The commands that only read the base: each opens it read-only, creates nothing and takes
// no lock, so it never stalls the full-screen program.
#include "util/command.h"

void add_list_command(CLI::App& app, UtilContext& ctx);
void add_show_command(CLI::App& app, UtilContext& ctx);
void add_search_command(CLI::App& app, UtilContext& ctx);
void add_export_command(CLI::App& app, UtilContext& ctx);
void add_stats_command(CLI::App& app, UtilContext& ctx);
void add_check_command(CLI::App& app, UtilContext& ctx);
