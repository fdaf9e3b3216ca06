// A backup of the pair: whole under its own name, or nothing at all in the backup directory,
// whichever file call fails.
#include "msgbase/pair_backup.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/failing_ops.h"
#include "support/temp_base.h"

namespace {

namespace fs = std::filesystem;

/// The names in dir; none when it is not there (its making failed).
std::vector<std::string> names_in(const std::string& dir) {
    std::vector<std::string> names;
    if (!fs::exists(dir)) return names;
    for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(PairBackup, EveryFailingCallLeavesAWholeBackupOrNone) {
    TempBase temp;
    temp.write_numbered(3);
    temp.open();
    const std::string header = temp.bytes(header_file_name), text = temp.bytes(text_file_name);
    const std::string dir = temp.path("backups/daily");  // both made by the backup
    int failed_runs = 0;
    for (int n = 1;; ++n) {
        SCOPED_TRACE("failing call " + std::to_string(n));
        fs::remove_all(temp.path("backups"));
        FailingOps ops;
        ops.fail_at = n;
        const PairBackup backup =
            back_up_pair(temp.base, dir, "b", {{"note", "of this base\n"}}, ops);
        EXPECT_EQ(temp.bytes(header_file_name), header);  // the base itself is only read
        EXPECT_EQ(temp.bytes(text_file_name), text);
        if (backup.step == BackupStep::made) {
            EXPECT_EQ(names_in(dir), std::vector<std::string>{"b"});
            EXPECT_EQ(names_in(backup.path),
                      (std::vector<std::string>{"note", header_file_name, text_file_name}));
            std::ifstream in(backup.path + "/" + text_file_name, std::ios::binary);
            EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), text);
        } else {
            ++failed_runs;
            EXPECT_EQ(backup.error, ENOSPC);
            EXPECT_FALSE(backup.path.empty());
            EXPECT_FALSE(fs::exists(temp.path("backups"))) << "nothing left behind";
        }
        if (!ops.fired()) break;
    }
    // The room's look, each file's creation, copy, flush and close, the renames and flushes.
    EXPECT_GT(failed_runs, 15);
}

// No room: refused, the directories this backup made taken away again, one that was there kept.
TEST(PairBackup, NoRoomTakesAwayOnlyTheDirectoriesItMade) {
    struct NoRoom : CompressFileOps {
        int free_space(const std::string&, std::uint64_t& bytes) const override {
            bytes = 0;
            return 0;
        }
    } ops;
    TempBase temp;
    temp.write_numbered(3);
    temp.open();
    fs::create_directory(temp.path("kept"));
    for (const std::string& dir : {temp.path("new/deeper/"), temp.path("kept/new")}) {
        EXPECT_EQ(back_up_pair(temp.base, dir, "b", {}, ops).step, BackupStep::no_room) << dir;
        EXPECT_FALSE(fs::exists(temp.path("new"))) << dir;
        EXPECT_FALSE(fs::exists(temp.path("kept/new"))) << dir;
    }
    EXPECT_EQ(back_up_pair(temp.base, temp.path("kept"), "b", {}, ops).step, BackupStep::no_room);
    EXPECT_TRUE(fs::is_directory(temp.path("kept")));
}

TEST(PairBackup, ASecondBackupOfTheSameNameGetsOneOfItsOwn) {
    TempBase temp;
    temp.write_numbered(1);
    temp.open();
    const std::string dir = temp.path("b");
    EXPECT_EQ(back_up_pair(temp.base, dir, "n", {}).path, dir + "/n");
    EXPECT_EQ(back_up_pair(temp.base, dir, "n", {}).path, dir + "/n-2");
}

}  // namespace
