// restore: a backup put back byte for byte, tidy or not, a preview that writes nothing, a
// busy base or a missing backup refused with nothing changed.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "support/util_run.h"
#include "support/util_write.h"

namespace {

// The tests make a backup by compressing a base, then restore from it and compare the base's files
// with bytes saved earlier. The second message is flagged deleted so that Compress has something
// to drop, which makes the base and its backup differ. The body lengths of 6, 7 and 6 bytes feed
// the sizes expected of the preview.
std::vector<TestMessage> three_messages() {
    return {{.to = "ALL", .body = "First\r"},
            {.to = "BOB", .body = "Second\r", .flags = MSG_DELETED},
            {.to = "CAROL", .body = "Third\r", .flags = MSG_PRIVATE}};
}

/// Compresses temp with a backup; the backup's path.
std::string compress_with_backup(TempBase& temp) {
    const UtilRun run =
        run_util_on({"compress", "--yes", "--json", "--backup", temp.path("b"), "-d", temp.dir()});
    // An ASSERT cannot be used in a function that returns a value, so a failed run is only
    // recorded here and the parse below then throws if there is no JSON to read.
    EXPECT_EQ(run.status, 0) << run.err;
    // The path comes from the command's own answer, not from the one passed to --backup.
    return nlohmann::json::parse(run.out)["backup"];
}

TEST(UtilRestore, PutsTheBackupBackByteForByte) {
    TempBase temp;
    temp.write(three_messages());
    const FilesOnDisk original(temp);
    const std::string backup = compress_with_backup(temp);
    const FilesOnDisk compressed(temp);
    // If Compress had changed nothing, a restore that did nothing would pass as well.
    ASSERT_NE(compressed.header, original.header);

    const UtilRun preview = run_util_on({"restore", backup, "--dry-run", "-d", temp.dir()});
    ASSERT_EQ(preview.status, 0) << preview.err;
    // Three 128-byte header records are 384 bytes, and the bodies add 19: 403.
    EXPECT_NE(preview.out.find("(3 messages, 403 bytes) in place of the base"), std::string::npos)
        << preview.out;
    // The base being replaced has lost the deleted message: 2 records of 128 bytes and two bodies
    // of 6 make 268.
    EXPECT_NE(preview.out.find("(2 messages, 268 bytes)"), std::string::npos) << preview.out;
    EXPECT_TRUE(FilesOnDisk(temp) == compressed);

    const UtilRun run = run_util_on({"restore", backup, "--yes", "-d", temp.dir()});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(temp.bytes(header_file_name), original.header);
    EXPECT_EQ(temp.bytes(text_file_name), original.text);
    EXPECT_FALSE(std::filesystem::exists(temp.path("PCHDR.TMP")));
    EXPECT_FALSE(std::filesystem::exists(temp.path("PCMSG.TMP")));
}

// Restore must copy the pair as it stands. Any renumbering or trimming on the way would show in
// the comparison: the header file has 3 bytes beyond its two records, and the text file 5 beyond
// its 12 bytes of bodies.
TEST(UtilRestore, AnUntidyBackupGoesBackByteForByte) {
    TempBase temp;
    temp.write(three_messages());
    const std::string backup = compress_with_backup(temp);
    // Renumbered by hand, bytes behind the last body and part of a record: not 1 to n.
    TempBase untidy;
    untidy.write({{.body = "Seven\r", .number = 7}, {.body = "Three\r", .number = 3}});
    untidy.write_file(header_file_name, untidy.bytes(header_file_name) + "xyz");
    untidy.write_file(text_file_name, untidy.bytes(text_file_name) + "stray");
    // Takes the place of the pair Compress saved, so the backup directory itself is still one the
    // util made.
    for (const char* name : {header_file_name, text_file_name})
        std::filesystem::copy_file(untidy.path(name), backup + "/" + name,
                                   std::filesystem::copy_options::overwrite_existing);
    const UtilRun run = run_util_on({"restore", backup, "--yes", "-d", temp.dir()});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(temp.bytes(header_file_name), untidy.bytes(header_file_name));
    EXPECT_EQ(temp.bytes(text_file_name), untidy.bytes(text_file_name));
    for (const char* name : {"PCHDR.TMP", "PCMSG.TMP", "PCPAIR.TMP"})
        EXPECT_FALSE(std::filesystem::exists(temp.path(name))) << name;
}

TEST(UtilRestore, ABusyBaseOrAMissingBackupChangesNothing) {
    TempBase temp;
    temp.write(three_messages());
    const std::string backup = compress_with_backup(temp);
    const FilesOnDisk before(temp);
    {
        // The lock is held only within this block. Were it still held below, the missing backup
        // could be refused for the busy base instead, with status 4 rather than 3.
        LockHolder holder(temp.path(header_file_name));
        ASSERT_TRUE(holder.locked());
        EXPECT_EQ(
            run_util_on({"restore", backup, "--yes", "--wait", "0.2", "-d", temp.dir()}).status, 4);
    }
    EXPECT_EQ(run_util_on({"restore", temp.path("nothing-here"), "--yes", "-d", temp.dir()}).status,
              3);
    // One comparison covers both refusals, as nothing between them should have written.
    EXPECT_TRUE(FilesOnDisk(temp) == before);
}

// The base's own directory given as the backup, under any name (a link to it too): refused
// before anything is written, a preview as well.
TEST(UtilRestore, TheBaseItselfIsNoBackup) {
    TempBase temp;
    temp.write(three_messages());
    // The link lies inside the base's directory and leads back to it, so its path differs while
    // the files are the same.
    std::filesystem::create_directory_symlink(temp.dir(), temp.path("same"));
    const FilesOnDisk before(temp);
    // The three spellings differ as text, so comparing path strings alone would let two of them
    // through.
    for (const std::string& dir : {temp.dir(), temp.path("same"), temp.dir() + "/."})
        for (const char* flag : {"--yes", "--dry-run"}) {
            const UtilRun run = run_util_on({"restore", dir, flag, "-d", temp.dir()});
            EXPECT_EQ(run.status, 2) << dir << " " << flag;
            EXPECT_NE(run.err.find("the base's own message files"), std::string::npos) << run.err;
            EXPECT_EQ(run.out.find("restored"), std::string::npos) << run.out;
        }
    EXPECT_TRUE(FilesOnDisk(temp) == before);
}

}  // namespace
