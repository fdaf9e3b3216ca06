// compress: the files after are those of the menu's Compress, byte for byte; --dry-run writes
// nothing; --backup holds the pair as it was, and nothing is left beside the base.
#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>

#include "msgbase/compress_files.h"
#include "support/util_run.h"
#include "support/util_write.h"
#include "util/pair_outcome.h"

namespace {

namespace fs = std::filesystem;

// Messages 2 and 4 are marked deleted, so a Compress keeps 1 and 3. Message 3 is private, which
// matters to the purge test with --keep-private. The tests below rely on these positions and on
// the body lengths.
std::vector<TestMessage> four_messages() {
    return {{.to = "ALL", .body = "First\r"},
            {.to = "BOB", .body = "Second, deleted\r", .flags = MSG_DELETED},
            {.to = "CAROL", .body = "Third\r", .flags = MSG_PRIVATE},
            {.to = "DAVE", .body = "Fourth, deleted\r", .flags = MSG_DELETED}};
}

/// The pair that the full-screen program's Compress makes of the same base.
std::pair<std::string, std::string> menu_compress_of(const std::vector<TestMessage>& messages) {
    // The expected bytes come from running compress_files on a second base with the same messages,
    // so the tests hold no fixed copy of the file format.
    TempBase model;
    model.write(messages);
    model.open();
    EXPECT_EQ(compress_files(model.base).result, CompressResult::compressed);
    return {model.bytes(header_file_name), model.bytes(text_file_name)};
}

// A directory iterator gives entries in no set order, so the names are sorted before they are
// compared with a list. Paths are cut down to the file name.
std::vector<std::string> names_in(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(UtilCompress, GivesTheMenusCompressByteForByte) {
    TempBase temp;
    temp.write(four_messages());
    const UtilRun run = run_util_on({"compress", "--yes", "-d", temp.dir()});
    ASSERT_EQ(run.status, 0) << run.err;
    // 288 is two header records of 128 bytes and two deleted bodies of 16 bytes each, with the
    // closing carriage return counted: 256 + 32.
    EXPECT_EQ(run.out, "compressed: 2 messages kept, 288 bytes freed\n");
    const auto [header, text] = menu_compress_of(four_messages());
    EXPECT_EQ(temp.bytes(header_file_name), header);
    EXPECT_EQ(temp.bytes(text_file_name), text);
    // Nothing but the pair may remain, so a PCHDR.TMP or PCMSG.TMP left behind by the Compress
    // fails here.
    EXPECT_EQ(names_in(temp.dir()), (std::vector<std::string>{header_file_name, text_file_name}));
}

TEST(UtilCompress, DryRunListsWhatWouldGoAndWritesNothing) {
    TempBase temp;
    temp.write(four_messages());
    const FilesOnDisk before(temp);
    const UtilRun run = run_util_on({"compress", "--dry-run", "--json", "-d", temp.dir()});
    ASSERT_EQ(run.status, 0) << run.err;
    const auto doc = nlohmann::json::parse(run.out);
    // The list holds the messages that would go, not those that stay. Positions count from 1 in
    // the base as it is now, before anything is renumbered.
    ASSERT_EQ(doc["messages"].size(), 2u);
    EXPECT_EQ(doc["messages"][0]["position"], 2);
    EXPECT_EQ(doc["messages"][1]["position"], 4);
    EXPECT_EQ(doc["header_bytes_freed"], 256);
    EXPECT_EQ(doc["text_bytes_freed"], 32);
    // The bytes freed are worked out in advance, so the files must still be equal to the snapshot
    // taken before the run.
    EXPECT_TRUE(FilesOnDisk(temp) == before);
    EXPECT_EQ(names_in(temp.dir()), (std::vector<std::string>{header_file_name, text_file_name}));
}

TEST(UtilCompress, BackupHoldsTheOldPairInADatedDirectoryOfItsOwn) {
    TempBase temp;
    temp.write(four_messages());
    const FilesOnDisk before(temp);
    // Neither directory exists yet, so the command has to create both levels before it can make
    // the backup inside.
    const std::string backups = temp.path("backups/nightly");  // made, parents and all
    const UtilRun run =
        run_util_on({"compress", "--yes", "--backup", backups, "--json", "-d", temp.dir()});
    ASSERT_EQ(run.status, 0) << run.err;
    const auto doc = nlohmann::json::parse(run.out);
    const std::string backup = doc["backup"];
    EXPECT_EQ(fs::path(backup).parent_path(), fs::path(backups));
    // rfind from position 0 can match at the very start alone, so this asks whether the name
    // begins with "pcplus-".
    EXPECT_EQ(fs::path(backup).filename().string().rfind("pcplus-", 0), 0u) << backup;
    EXPECT_EQ(names_in(backups), std::vector<std::string>{fs::path(backup).filename()});
    // Besides the pair, a backup holds a file named origin. The pruning test below reads it to
    // make backups that count as belonging to the same base.
    EXPECT_EQ(names_in(backup),
              (std::vector<std::string>{"origin", header_file_name, text_file_name}));
    // The backup is compared with the snapshot taken before the command, since the base itself has
    // been rewritten by now. Binary mode keeps the bytes as they are.
    EXPECT_EQ(before.header, [&] {
        std::ifstream in(backup + "/" + header_file_name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }());
    EXPECT_EQ(before.text, [&] {
        std::ifstream in(backup + "/" + text_file_name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }());
    // A second backup in the same second gets a name of its own.
    ASSERT_EQ(run_util_on({"mark", "1", "--deleted", "-d", temp.dir()}).status, 0);
    // The mark set just before is needed: with nothing to drop or pack, compress would leave the
    // files alone and make no backup, and the count below would stay at one.
    ASSERT_EQ(run_util_on({"compress", "--yes", "--backup", backups, "-d", temp.dir()}).status, 0);
    EXPECT_EQ(names_in(backups).size(), 2u);
}

TEST(UtilCompress, PurgeThenCompressIsOneNightlyCommand) {
    TempBase temp;
    temp.write(four_messages());
    // Messages 2 and 4 are already deleted, which leaves 1 and 3. To get down to one message,
    // purge must mark message 1, because message 3 is private and kept. Hence one message marked
    // and one kept.
    const UtilRun run = run_util_on({"purge", "--max-messages", "1", "--keep-private", "--yes",
                                     "--compress", "--backup", temp.path("b"), "-d", temp.dir()});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("1 message was marked for deletion"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("compressed: 1 message kept"), std::string::npos) << run.out;
    // The model gets by hand the mark that purge should have set, on message 1, and is then
    // compressed. Equal files show that purge chose that message and that its Compress is the same
    // as the menu's.
    std::vector<TestMessage> purged = four_messages();
    purged[0].flags = MSG_DELETED;
    const auto [header, text] = menu_compress_of(purged);
    EXPECT_EQ(temp.bytes(header_file_name), header);
    EXPECT_EQ(temp.bytes(text_file_name), text);
}

/// A file's inode and modification time: a file rewritten or replaced shows in them.
std::pair<ino_t, std::int64_t> identity_of(const std::string& path) {
    struct stat status {};
    stat(path.c_str(), &status);
    // Seconds and nanoseconds are joined into one count, so 2 s and 5 ns give 2000000005. The LL
    // constant keeps the product in 64 bits.
    return {status.st_ino, status.st_mtim.tv_sec * 1000000000LL + status.st_mtim.tv_nsec};
}

TEST(UtilCompress, APairAlreadyCompressedIsLeftAloneWithNoBackup) {
    // Compressed once (by the menu's Compress): a second Compress would write the same bytes.
    TempBase temp;
    temp.write(four_messages());
    temp.open();
    ASSERT_EQ(compress_files(temp.base).result, CompressResult::compressed);
    const FilesOnDisk before(temp);
    const auto header = identity_of(temp.path(header_file_name));
    const auto text = identity_of(temp.path(text_file_name));
    // The result is still compressed when there is nothing to do; left_alone is what tells a
    // caller that no file was written.
    const CompressOutcome again = compress_files(temp.base);
    EXPECT_EQ(again.result, CompressResult::compressed);
    EXPECT_TRUE(again.left_alone);
    EXPECT_EQ(again.message_count, 2);
    close_message_base(temp.base);
    // Two ways to reach an idle Compress: asked for directly, and after a purge whose subject
    // matches no message and so marks nothing.
    for (const std::vector<std::string>& night :
         {std::vector<std::string>{"compress", "--yes", "--backup", temp.path("b")},
          {"purge", "--subject", "no such subject", "--yes", "--compress", "--backup",
           temp.path("b")}}) {
        std::vector<std::string> args = night;
        args.insert(args.end(), {"-d", temp.dir()});
        const UtilRun run = run_util_on(args);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_NE(
            run.out.find(
                "compress: nothing to drop or pack in the 2 messages: the files are left as they "
                "are and no backup was made"),
            std::string::npos)
            << run.out;
    }
    EXPECT_TRUE(FilesOnDisk(temp) == before);
    // Equal bytes would not rule out a rewrite with the same content, so the inode and the
    // modification time are compared too.
    EXPECT_EQ(identity_of(temp.path(header_file_name)), header);
    EXPECT_EQ(identity_of(temp.path(text_file_name)), text);
    // Even the directory for backups must not be created when no backup is made.
    EXPECT_FALSE(fs::exists(temp.path("b")));
    // A caller that has decided is not asked again: the same bytes, written anew.
    temp.open();
    // decided_to_change skips the look for something to do, so the files are rebuilt although the
    // outcome is the same. The inode checked below must differ, which shows that a new file took
    // the old one's place.
    EXPECT_FALSE(compress_files(temp.base, system_compress_ops(), CompressCheck::decided_to_change)
                     .left_alone);
    close_message_base(temp.base);
    EXPECT_EQ(temp.bytes(header_file_name), before.header);
    EXPECT_EQ(temp.bytes(text_file_name), before.text);
    EXPECT_NE(identity_of(temp.path(header_file_name)).first, header.first);
    // Anything a Compress would change is rewritten: a gap between bodies, a number, a mark.
    const std::vector<std::function<void(TempBase&)>> changes = {
        [](TempBase& t) { t.write_file(text_file_name, t.bytes(text_file_name) + "stray"); },
        [](TempBase& t) {
            // Changes the first byte of the header file, which belongs to the number of message 1,
            // so that it no longer matches its position.
            t.write_file(header_file_name, t.bytes(header_file_name).replace(0, 1, "\x07"));
        },
        [](TempBase& t) {
            t.write_file(header_file_name, with_flags(t.bytes(header_file_name), 2, MSG_DELETED));
        },
    };
    // Each change is made to a base of its own and before it is opened, so a rewrite can be put
    // down to that one change.
    for (const auto& change : changes) {
        TempBase other;
        other.write({{.body = "One\r"}, {.body = "Two\r"}});
        change(other);
        other.open();
        EXPECT_FALSE(compress_files(other.base).left_alone);
    }
}

// Compress, purge --compress, restore and repair end so once a new pair is in place: a board's
// messages not carried into it are told of on standard error, with status 3.
TEST(UtilCompress, MessagesNotCarriedOverAreToldWithWhereTheyAreAndStatusThree) {
    // Rows cover no loss, several messages, one message, and an old pair that could not be kept.
    // The wording follows the count ("them" or "it"), a path with a space is quoted in the
    // suggested command, and an empty path with a failure says the message is lost.
    const struct {
        unsigned not_carried;
        KeptOldPair kept;
        int status;
        std::string told;
    } cases[] = {
        {0, {}, 0, ""},
        {2,
         {"/b/pcplus-not-carried", {}},
         3,
         "papyron-util: 2 board messages written meanwhile could not be carried into the new "
         "files; the old files, which hold them, are kept in /b/pcplus-not-carried "
         "('papyron-util list -d /b/pcplus-not-carried' lists what they hold)\n"},
        {1,
         {"/b/kept pairs/pcplus-not-carried", {}},
         3,
         "papyron-util: 1 board message written meanwhile could not be carried into the new "
         "files; the old files, which hold it, are kept in /b/kept pairs/pcplus-not-carried "
         "('papyron-util list -d \"/b/kept pairs/pcplus-not-carried\"' lists what they hold)\n"},
        {1,
         {"", call_failure(ENOSPC, "/b")},
         3,
         "papyron-util: 1 board message written meanwhile could not be carried into the new "
         "files; the old files that hold it could not be kept (the disk is full), so it is "
         "lost\n"},
    };
    for (const auto& c : cases) {
        std::string out, errors;
        Output output(out);
        // carried_status is called directly with made-up outcomes, so no base, board or full disk
        // is needed. The two strings collect what would go to standard output and standard error.
        UtilContext ctx(output, errors, nullptr);
        EXPECT_EQ(carried_status(ctx, c.not_carried, c.kept), c.status);
        EXPECT_EQ(errors, c.told);
    }
}

/// A directory as back_up_base makes it, with the files named, for the cases of pruning.
void make_backup_directory(const std::string& path,
                           const std::vector<std::pair<std::string, std::string>>& files) {
    // Missing parents are created as well, and a directory that already exists is no error.
    fs::create_directories(path);
    for (const auto& [name, bytes] : files)
        std::ofstream(path + "/" + name, std::ios::binary) << bytes;
}

TEST(UtilCompress, KeepBackupsRemovesOnlyTheOlderBackupsOfThisBaseThatItMade) {
    // Both bases send their backups to the same directory, so pruning for one has to tell its own
    // backups from the other's.
    TempBase temp, other;
    temp.write(four_messages());
    other.write(four_messages());
    const std::string dir = temp.path("b");
    ASSERT_EQ(run_util_on({"compress", "--yes", "--backup", dir, "-d", other.dir()}).status, 0);
    // Taken while the directory holds a single backup, so the first name is sure to be the other
    // base's.
    const std::string others = names_in(dir).front();  // another base's backup
    std::string origin;
    {
        // This base's origin, as its own first backup writes it.
        ASSERT_EQ(run_util_on({"compress", "--yes", "--backup", dir, "-d", temp.dir()}).status, 0);
        // names_in returns a finished list, so the rename inside the loop does not disturb the
        // walk. The origin is read first, while the backup still has the name used in the path.
        for (const std::string& name : names_in(dir))
            if (name != others) {
                std::ifstream in(dir + "/" + name + "/origin");
                origin.assign(std::istreambuf_iterator<char>(in), {});
                // The real backup gets an old date in its name, which places it among the oldest
                // when the command picks what to remove.
                fs::rename(dir + "/" + name, dir + "/pcplus-20200101-000000");
            }
    }
    // The header and text files are empty on purpose: such a directory still counts as a backup of
    // this base by its name, its set of files and its origin.
    const std::vector<std::pair<std::string, std::string>> ours = {
        {header_file_name, ""}, {text_file_name, ""}, {"origin", origin}};
    make_backup_directory(dir + "/pcplus-20200101-000000-2", ours);
    make_backup_directory(dir + "/pcplus-20210101-000000", ours);
    auto with_more = ours;
    // One file beyond the usual three is enough to keep a directory from being removed, although
    // its date is the oldest of those that have a proper name.
    with_more.push_back({"notes.txt", "the sysop's"});
    make_backup_directory(dir + "/pcplus-20190101-000000", with_more);  // holds more than ours
    make_backup_directory(dir + "/old-pcplus-20180101-000000", ours);   // not a name it gives
    // Without a new mark this base would be left alone as already compressed, and the run would
    // make no backup of its own.
    ASSERT_EQ(run_util_on({"mark", "1", "--deleted", "-d", temp.dir()}).status, 0);
    const UtilRun run = run_util_on(
        {"compress", "--yes", "--backup", dir, "--keep-backups", "2", "-d", temp.dir()});
    ASSERT_EQ(run.status, 0) << run.err;
    // Four backups count as this base's: the two of 2020, the one of 2021 and the one just made.
    // Keeping two leaves two to remove.
    EXPECT_NE(run.out.find("; 2 older backups removed"), std::string::npos) << run.out;
    // The two oldest of this base's go; the newest two of its own stay, and all the rest.
    EXPECT_FALSE(fs::exists(dir + "/pcplus-20200101-000000"));
    EXPECT_FALSE(fs::exists(dir + "/pcplus-20200101-000000-2"));
    for (const std::string& kept :
         {std::string("pcplus-20210101-000000"), std::string("pcplus-20190101-000000"),
          std::string("old-pcplus-20180101-000000"), others})
        EXPECT_TRUE(fs::exists(dir + "/" + kept)) << kept;
    // The five are the new backup, the one of 2021, the one with the extra file, the one with the
    // foreign name and the other base's.
    EXPECT_EQ(names_in(dir).size(), 5u);
    // --keep-backups without --backup is refused with status 2, since there is no directory to
    // prune.
    EXPECT_EQ(run_util_on({"compress", "--yes", "--keep-backups", "2", "-d", temp.dir()}).status,
              2);
}

TEST(UtilRepair, BackupHoldsThePairAsItWasBeforeTheRepair) {
    TempBase temp;
    temp.write(four_messages());
    // Two bytes after the last whole record give repair something to mend, so the header file must
    // change.
    temp.write_file(header_file_name, temp.bytes(header_file_name) + "xx");
    const FilesOnDisk before(temp);
    const UtilRun run =
        run_util_on({"repair", "--yes", "--backup", temp.path("b"), "--json", "-d", temp.dir()});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string backup = nlohmann::json::parse(run.out)["backup"];
    std::ifstream in(backup + "/" + header_file_name, std::ios::binary);
    // The backup has to hold the damaged file, stray bytes included, so it must be made before
    // repair writes anything.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), before.header);
    EXPECT_NE(temp.bytes(header_file_name), before.header);
}

}  // namespace
