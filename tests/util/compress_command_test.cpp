// compress: the files after are those of the menu's Compress, byte for byte; --dry-run writes
// nothing; --backup holds the pair as it was, and nothing is left beside the base.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "msgbase/compress_files.h"
#include "support/util_run.h"
#include "support/util_write.h"

namespace {

namespace fs = std::filesystem;

std::vector<TestMessage> four_messages() {
    return {{.to = "ALL", .body = "First\r"},
            {.to = "BOB", .body = "Second, deleted\r", .flags = MSG_DELETED},
            {.to = "CAROL", .body = "Third\r", .flags = MSG_PRIVATE},
            {.to = "DAVE", .body = "Fourth, deleted\r", .flags = MSG_DELETED}};
}

/// The pair that the full-screen program's Compress makes of the same base.
std::pair<std::string, std::string> menu_compress_of(const std::vector<TestMessage>& messages) {
    TempBase model;
    model.write(messages);
    model.open();
    EXPECT_EQ(compress_files(model.base).result, CompressResult::compressed);
    return {model.bytes(header_file_name), model.bytes(text_file_name)};
}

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
    EXPECT_EQ(run.out, "compressed: 2 messages kept, 288 bytes freed\n");
    const auto [header, text] = menu_compress_of(four_messages());
    EXPECT_EQ(temp.bytes(header_file_name), header);
    EXPECT_EQ(temp.bytes(text_file_name), text);
    EXPECT_EQ(names_in(temp.dir()), (std::vector<std::string>{header_file_name, text_file_name}));
}

TEST(UtilCompress, DryRunListsWhatWouldGoAndWritesNothing) {
    TempBase temp;
    temp.write(four_messages());
    const FilesOnDisk before(temp);
    const UtilRun run = run_util_on({"compress", "--dry-run", "--json", "-d", temp.dir()});
    ASSERT_EQ(run.status, 0) << run.err;
    const auto doc = nlohmann::json::parse(run.out);
    ASSERT_EQ(doc["messages"].size(), 2u);
    EXPECT_EQ(doc["messages"][0]["position"], 2);
    EXPECT_EQ(doc["messages"][1]["position"], 4);
    EXPECT_EQ(doc["header_bytes_freed"], 256);
    EXPECT_EQ(doc["text_bytes_freed"], 32);
    EXPECT_TRUE(FilesOnDisk(temp) == before);
    EXPECT_EQ(names_in(temp.dir()), (std::vector<std::string>{header_file_name, text_file_name}));
}

TEST(UtilCompress, BackupHoldsTheOldPairInADatedDirectoryOfItsOwn) {
    TempBase temp;
    temp.write(four_messages());
    const FilesOnDisk before(temp);
    const std::string backups = temp.path("backups/nightly");  // made, parents and all
    const UtilRun run =
        run_util_on({"compress", "--yes", "--backup", backups, "--json", "-d", temp.dir()});
    ASSERT_EQ(run.status, 0) << run.err;
    const auto doc = nlohmann::json::parse(run.out);
    const std::string backup = doc["backup"];
    EXPECT_EQ(fs::path(backup).parent_path(), fs::path(backups));
    EXPECT_EQ(fs::path(backup).filename().string().rfind("pcplus-", 0), 0u) << backup;
    EXPECT_EQ(names_in(backups), std::vector<std::string>{fs::path(backup).filename()});
    EXPECT_EQ(names_in(backup), (std::vector<std::string>{header_file_name, text_file_name}));
    EXPECT_EQ(before.header, [&] {
        std::ifstream in(backup + "/" + header_file_name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }());
    EXPECT_EQ(before.text, [&] {
        std::ifstream in(backup + "/" + text_file_name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }());
    // A second backup in the same second gets a name of its own.
    ASSERT_EQ(run_util_on({"compress", "--yes", "--backup", backups, "-d", temp.dir()}).status, 0);
    EXPECT_EQ(names_in(backups).size(), 2u);
}

TEST(UtilCompress, PurgeThenCompressIsOneNightlyCommand) {
    TempBase temp;
    temp.write(four_messages());
    const UtilRun run = run_util_on({"purge", "--max-messages", "1", "--keep-private", "--yes",
                                     "--compress", "--backup", temp.path("b"), "-d", temp.dir()});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("1 message was marked for deletion"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("compressed: 1 message kept"), std::string::npos) << run.out;
    std::vector<TestMessage> purged = four_messages();
    purged[0].flags = MSG_DELETED;
    const auto [header, text] = menu_compress_of(purged);
    EXPECT_EQ(temp.bytes(header_file_name), header);
    EXPECT_EQ(temp.bytes(text_file_name), text);
}

}  // namespace
