// repair and restore beside a board: each writes a whole new pair, and what the board writes
// while it does (during the copy, between the renames, after them, and a record in the new
// header file whose body went into the old text file) ends up in that pair, check clean.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "msgbase/replace_files.h"
#include "support/board_hooks.h"
#include "support/pair_bases.h"
#include "support/stored_bodies.h"
#include "support/util_run.h"
#include "support/util_write.h"
#include "util/backup.h"
#include "util/repair_plan.h"

namespace {

/// One of the commands that write a new pair, on a base the case sets up.
struct PairCommand {
    const char* name;
    std::function<void(TempBase& base, TempBase& spare)> set_up;
    std::function<ReplaceOutcome(TempBase& base, TempBase& spare, const CompressFileOps& ops)> run;
    std::vector<std::string> new_pair;  // the bodies the command's pair holds
};

std::vector<PairCommand> pair_commands() {
    return {
        {"repair",
         [](TempBase& base, TempBase&) { write_base_to_repair(base); },
         [](TempBase& base, TempBase&, const CompressFileOps& ops) {
             return write_repaired_base(base.base, false, ops);
         },
         {"One\r", "Two\r"}},
        {"restore",
         [](TempBase& base, TempBase& backup) { write_base_to_restore(base, backup); },
         [](TempBase& base, TempBase& backup, const CompressFileOps& ops) {
             return put_backup_in_place(base.base, backup.base, ops);
         },
         {"Backed up\r", "Also backed up\r"}},
    };
}

TEST(PairBesideBoard, RepairAndRestoreCarryTheBoardsMessagesIntoTheNewPair) {
    for (const PairCommand& command : pair_commands()) {
        TempBase temp, spare;
        command.set_up(temp, spare);
        temp.open();
        std::unique_ptr<BoardHandles> old_files =
            std::make_unique<BoardHandles>(temp.base.header_path, temp.base.text_path);
        HookedOps ops;
        ops.hook_sync = 1;  // the text copy's flush: the copies are written
        ops.at_sync = [&] { board_writes(old_files->header, old_files->text, "during the copy"); };
        ops.after_rename = [&](int rename) {
            if (rename == 1) {
                const int new_text = open(temp.base.text_path.c_str(), O_WRONLY);
                board_writes(old_files->header, new_text, "new text, old header");
                close(new_text);
            }
            if (rename == 2) {
                const int new_header = open(temp.base.header_path.c_str(), O_WRONLY);
                board_writes(new_header, old_files->text, "old text, new header");
                close(new_header);
            }
        };
        const ReplaceOutcome outcome = command.run(temp, spare, ops);
        ASSERT_EQ(outcome.result, ReplaceResult::replaced)
            << command.name << ": " << outcome.failure.reason();
        old_files.reset();
        std::vector<std::string> expected = command.new_pair;
        // The record put in the new header file comes first; the other two are carried after it.
        for (const char* board :
             {"old text, new header", "during the copy", "new text, old header"})
            expected.push_back(board);
        EXPECT_EQ(stored_bodies(temp.base), expected) << command.name;
        EXPECT_EQ(outcome.message_count, expected.size()) << command.name;
        const UtilRun check = run_util_on({"check", "--errors-only", "-d", temp.dir()});
        EXPECT_EQ(check.status, 0) << command.name << ": " << check.out;
    }
}

}  // namespace
