// restore: a backup put back byte for byte, a preview that writes nothing, a pair that a
// start after a cut-off could not finish refused with nothing changed.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "support/util_run.h"
#include "support/util_write.h"

namespace {

std::vector<TestMessage> three_messages() {
    return {{.to = "ALL", .body = "First\r"},
            {.to = "BOB", .body = "Second\r", .flags = MSG_DELETED},
            {.to = "CAROL", .body = "Third\r", .flags = MSG_PRIVATE}};
}

/// Compresses temp with a backup; the backup's path.
std::string compress_with_backup(TempBase& temp) {
    const UtilRun run =
        run_util_on({"compress", "--yes", "--json", "--backup", temp.path("b"), "-d", temp.dir()});
    EXPECT_EQ(run.status, 0) << run.err;
    return nlohmann::json::parse(run.out)["backup"];
}

TEST(UtilRestore, PutsTheBackupBackByteForByte) {
    TempBase temp;
    temp.write(three_messages());
    const FilesOnDisk original(temp);
    const std::string backup = compress_with_backup(temp);
    const FilesOnDisk compressed(temp);
    ASSERT_NE(compressed.header, original.header);

    const UtilRun preview = run_util_on({"restore", backup, "--dry-run", "-d", temp.dir()});
    ASSERT_EQ(preview.status, 0) << preview.err;
    EXPECT_NE(preview.out.find("(3 messages, 403 bytes) in place of the base"), std::string::npos)
        << preview.out;
    EXPECT_NE(preview.out.find("(2 messages, 268 bytes)"), std::string::npos) << preview.out;
    EXPECT_TRUE(FilesOnDisk(temp) == compressed);

    const UtilRun run = run_util_on({"restore", backup, "--yes", "-d", temp.dir()});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(temp.bytes(header_file_name), original.header);
    EXPECT_EQ(temp.bytes(text_file_name), original.text);
    EXPECT_FALSE(std::filesystem::exists(temp.path("PCHDR.TMP")));
    EXPECT_FALSE(std::filesystem::exists(temp.path("PCMSG.TMP")));
}

TEST(UtilRestore, APairThatAStartCouldNotFinishIsRefusedAndNothingChanges) {
    TempBase temp;
    temp.write(three_messages());
    const std::string backup = compress_with_backup(temp);
    // Bytes behind the last body: a cut-off between the renames would leave it unfinishable.
    std::ofstream(backup + "/" + text_file_name, std::ios::app) << "stray";
    const FilesOnDisk before(temp);
    const UtilRun run = run_util_on({"restore", backup, "--yes", "-d", temp.dir()});
    EXPECT_EQ(run.status, 3);
    EXPECT_NE(run.err.find("not numbered 1 to n with its bodies back to back"), std::string::npos)
        << run.err;
    EXPECT_EQ(temp.bytes(header_file_name), before.header);
    EXPECT_EQ(temp.bytes(text_file_name), before.text);
    EXPECT_FALSE(std::filesystem::exists(temp.path("PCHDR.TMP")));
    EXPECT_FALSE(std::filesystem::exists(temp.path("PCMSG.TMP")));
}

TEST(UtilRestore, ABusyBaseOrAMissingBackupChangesNothing) {
    TempBase temp;
    temp.write(three_messages());
    const std::string backup = compress_with_backup(temp);
    const FilesOnDisk before(temp);
    {
        LockHolder holder(temp.path(header_file_name));
        ASSERT_TRUE(holder.locked());
        EXPECT_EQ(
            run_util_on({"restore", backup, "--yes", "--wait", "0.2", "-d", temp.dir()}).status, 4);
    }
    EXPECT_EQ(run_util_on({"restore", temp.path("nothing-here"), "--yes", "-d", temp.dir()}).status,
              3);
    EXPECT_TRUE(FilesOnDisk(temp) == before);
}

}  // namespace
