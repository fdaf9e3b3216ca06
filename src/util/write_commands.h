#pragma once
// The commands that change the base. Each is a row of the table in write_commands.cpp: its
// name, what --help says of it, the function that adds its options, and what it needs of the
// base (WriteSetup). The table's dispatcher adds --wait and sets the base up for the change,
// once and in one order (WritableBase): the lock is the full-screen program's, waited for at
// most --wait seconds (then exit 4), and a damaged base is refused with exit 3 (but by repair,
// which mends it, restore, which replaces it, and init, which makes a new one). Bodies are
// written before the records that point at them.
#include <functional>
#include <optional>

#include "util/command.h"
#include "util/writable_base.h"

/// A writing command once its options are parsed.
struct WriteSteps {
    /// What comes before the base is set up, where the command has such a step: the checks
    /// of its arguments, a preview run whole, or all of a command that sets nothing up (init).
    /// Its exit status ends the command; none goes on to the change.
    std::function<std::optional<int>()> first;
    /// The change, on the base set up as the command's row says.
    std::function<int(WritableBase&)> change;
};

/// Adds a writing command's own options to command; its steps.
using WriteCommandAdder = WriteSteps (*)(CLI::App& command, UtilContext& ctx);

WriteSteps add_init_options(CLI::App& command, UtilContext& ctx);
WriteSteps add_post_options(CLI::App& command, UtilContext& ctx);
WriteSteps add_import_options(CLI::App& command, UtilContext& ctx);
WriteSteps add_mark_options(CLI::App& command, UtilContext& ctx);
WriteSteps add_purge_options(CLI::App& command, UtilContext& ctx);
WriteSteps add_compress_options(CLI::App& command, UtilContext& ctx);
WriteSteps add_restore_options(CLI::App& command, UtilContext& ctx);
WriteSteps add_repair_options(CLI::App& command, UtilContext& ctx);
