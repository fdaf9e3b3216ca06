// The commands that change the base, in the order of --help, each with what it needs of the
// base; and the dispatcher that sets the base up for them.
#include "util/write_commands.h"

namespace {

struct WriteCommand {
    const char* name;
    const char* description;
    WriteCommandAdder add;
    WriteSetup setup;
};

constexpr WriteSetup no_base{BaseFiles::none, DamageCheck::by_the_command, LockHeld::whole_command};

constexpr WriteCommand write_command_table[] = {
    {"init",
     "Create an empty message base (the two files, as papyron creates them), only where there "
     "is none",
     add_init_options, no_base},
    {"post",
     "Add a message whose text comes from FILE (or standard input), laid out as the editor "
     "lays out typed text; prints its number",
     add_post_options,
     {BaseFiles::existing, DamageCheck::overlaps_allowed, LockHeld::whole_command}},
    // Each run of the export takes the lock again, so the screen is never held up for long.
    {"import",
     "Append the messages of a JSON export (export --format json) or of an mbox file, numbered "
     "from the base's count + 1",
     add_import_options,
     {BaseFiles::existing, DamageCheck::overlaps_allowed, LockHeld::for_the_look}},
    {"mark",
     "Set or clear the Delete or Private mark of messages, as D and P do in the list",
     add_mark_options,
     {BaseFiles::existing, DamageCheck::overlaps_allowed, LockHeld::whole_command}},
    // purge looks for the damage in the one read of the header file its rules need.
    {"purge",
     "Mark messages for deletion by age, count and text; only shows them unless --yes",
     add_purge_options,
     {BaseFiles::existing, DamageCheck::by_the_command, LockHeld::whole_command}},
    {"compress",
     "Drop the messages marked for deletion and renumber the rest, as the menu's Compress does",
     add_compress_options,
     {BaseFiles::existing, DamageCheck::refused, LockHeld::whole_command}},
    {"restore",
     "Put a backup made by compress --backup back in place of both files, never leaving a "
     "half-restored base",
     add_restore_options,
     {BaseFiles::created, DamageCheck::by_the_command, LockHeld::whole_command}},
    {"repair",
     "Mend what check reports as errors (and drop bytes no message owns), writing a new pair "
     "as Compress does",
     add_repair_options,
     {BaseFiles::existing, DamageCheck::by_the_command, LockHeld::whole_command}},
};

int run_write_steps(UtilContext& ctx, const WriteSetup& setup, const WriteSteps& steps) {
    if (steps.first)
        if (const std::optional<int> status = steps.first()) return *status;
    WritableBase writable(ctx, setup);
    return steps.change(writable);
}

/// A writer's output that no one reads is a failure to report (status 3), not the quiet end
/// of a reading command: what was or was not changed must be told.
int run_write_command(UtilContext& ctx, const WriteSetup& setup, const WriteSteps& steps) {
    try {
        return run_write_steps(ctx, setup, steps);
    } catch (const ReaderGone& e) {
        throw OutputError(e.what());
    }
}

}  // namespace

void add_write_commands(CLI::App& app, UtilContext& ctx) {
    for (const WriteCommand& row : write_command_table) {
        CLI::App& command = add_command(app, ctx, row.name, row.description);
        const WriteSteps steps = row.add(command, ctx);
        if (row.setup.files != BaseFiles::none) add_wait_option(command, ctx.wait_seconds);
        command.callback([&ctx, setup = row.setup, steps] {
            ctx.status = run_write_command(ctx, setup, steps);
        });
    }
}
