// What every writing command refuses, changing nothing: a base that another program is
// using (exit 4 within the wait), a damaged base (exit 3, pointing at check and repair), a
// missing one (exit 3, nothing created).
#include <gtest/gtest.h>

#include "support/util_run.h"
#include "support/util_write.h"

namespace {

std::vector<TestMessage> three_messages() {
    return {{.to = "ALL", .body = "One\r"},
            {.to = "BOB", .body = "Two\r", .flags = MSG_DELETED, .date = "01/02/88"},
            {.to = "CAROL", .body = "Three\r", .date = "01/03/88"}};
}

/// Each writing command, with what it needs, on the base in dir.
std::vector<std::vector<std::string>> write_commands(const TempBase& temp) {
    temp.write_file("text.txt", "Hello\n");
    temp.write_file("export.json", R"({"format":"papyron-export","version":1,"messages":[]})");
    return {{"post", "--to", "A", "--from", "B", "--subject", "C", temp.path("text.txt")},
            {"import", "--yes", temp.path("export.json")},
            {"mark", "1", "--deleted"},
            {"purge", "--keep-last", "1", "--yes"},
            {"purge", "--keep-last", "1", "--yes", "--compress"},
            {"compress", "--yes"},
            {"compress", "--yes", "--backup", temp.path("backups")}};
}

UtilRun run_on(const TempBase& temp, std::vector<std::string> args,
               std::vector<std::string> more = {}) {
    args.insert(args.end(), {"-d", temp.dir()});
    args.insert(args.end(), more.begin(), more.end());
    return run_util_on(args);
}

TEST(UtilWriteRefusals, ABusyBaseGivesExitFourWithinTheWaitAndChangesNothing) {
    TempBase temp;
    temp.write(three_messages());
    for (const auto& command : write_commands(temp)) {
        const FilesOnDisk before(temp);
        LockHolder holder(temp.path(header_file_name));
        ASSERT_TRUE(holder.locked());
        const UtilRun run = run_on(temp, command, {"--wait", "0.3"});
        EXPECT_EQ(run.status, 4) << command[0] << ": " << run.err;
        EXPECT_NE(run.err.find("Another program is using the message base"), std::string::npos)
            << run.err;
        EXPECT_TRUE(FilesOnDisk(temp) == before) << command[0];
        holder.release();
    }
    // repair waits as well, on a damaged base too.
    temp.write_file(header_file_name, temp.bytes(header_file_name) + "xx");
    {
        const FilesOnDisk before(temp);
        LockHolder holder(temp.path(header_file_name));
        ASSERT_TRUE(holder.locked());
        EXPECT_EQ(run_on(temp, {"repair", "--yes"}, {"--wait", "0.3"}).status, 4);
        EXPECT_TRUE(FilesOnDisk(temp) == before);
    }
    ASSERT_EQ(run_on(temp, {"repair", "--yes"}).status, 0);
    // Once the other program lets go, the same command goes through.
    EXPECT_EQ(run_on(temp, {"mark", "1", "--deleted"}, {"--wait", "0.3"}).status, 0);
}

TEST(UtilWriteRefusals, ADamagedBaseIsRefusedWithExitThreePointingAtCheckAndRepair) {
    const struct {
        const char* damage;
        std::function<void(TempBase&)> make;
    } damages[] = {
        {"a partial record",
         [](TempBase& t) { t.write_file(header_file_name, t.bytes(header_file_name) + "xx"); }},
        {"a body past the end", [](TempBase& t) { t.write_file(text_file_name, "One\rTwo\r"); }},
        {"a Compress's copies", [](TempBase& t) { t.write_file("PCMSG.TMP", ""); }},
    };
    for (const auto& damage : damages) {
        TempBase temp;
        temp.write(three_messages());
        damage.make(temp);
        for (const auto& command : write_commands(temp)) {
            const FilesOnDisk before(temp);
            const UtilRun run = run_on(temp, command);
            EXPECT_EQ(run.status, 3) << damage.damage << ", " << command[0];
            EXPECT_NE(run.err.find("papyron-util check"), std::string::npos) << run.err;
            EXPECT_NE(run.err.find("papyron-util repair"), std::string::npos) << run.err;
            EXPECT_TRUE(FilesOnDisk(temp) == before) << damage.damage << ", " << command[0];
        }
    }
}

TEST(UtilWriteRefusals, TheLockIsWaitedForBeforeTheLookForDamage) {
    // Every writing command sets the base up in one order: the damage is looked at under the
    // lock, so a base another program holds is busy, whatever the look would find.
    TempBase temp;
    temp.write(three_messages());
    temp.write_file(header_file_name, temp.bytes(header_file_name) + "xx");
    for (const auto& command : write_commands(temp)) {
        const FilesOnDisk before(temp);
        LockHolder holder(temp.path(header_file_name));
        ASSERT_TRUE(holder.locked());
        const UtilRun run = run_on(temp, command, {"--wait", "0.2"});
        EXPECT_EQ(run.status, 4) << command[0] << ": " << run.err;
        EXPECT_TRUE(FilesOnDisk(temp) == before) << command[0];
    }
}

/// Record 2 starts inside record 1, as a board's own append can leave it.
void overlap_records(TempBase& temp) {
    std::string header = temp.bytes(header_file_name);
    header[header_record_size + header_field::body_offset_at] = 1;
    temp.write_file(header_file_name, header);
}

TEST(UtilWriteRefusals, OverlappingBodiesStopOnlyWhatCopiesEveryBody) {
    TempBase temp;
    temp.write(three_messages());
    overlap_records(temp);
    for (const auto& command : write_commands(temp)) {
        const bool copies = command[0] == "compress" || command.back() == "--compress";
        const FilesOnDisk before(temp);
        const UtilRun run = run_on(temp, command);
        if (!copies) {
            EXPECT_EQ(run.status, 0) << command[0] << ": " << run.err;
            continue;
        }
        EXPECT_EQ(run.status, 3) << command.back();
        EXPECT_NE(run.err.find("record 2: its body overlaps the body of record 1"),
                  std::string::npos)
            << run.err;
        EXPECT_NE(run.err.find("papyron-util repair"), std::string::npos) << run.err;
        EXPECT_TRUE(FilesOnDisk(temp) == before) << command.back();
    }
    // The new messages lie at the end, apart: the one overlap check finds is the old one.
    const UtilRun check = run_on(temp, {"check", "--errors-only"});
    EXPECT_EQ(check.out.find("error: record 2: its body overlaps the body of record 1"), 0u)
        << check.out;
    EXPECT_EQ(check.out.find("error:", 1), std::string::npos) << check.out;
    // repair names the record and gives it its own bytes; then compress goes through.
    const UtilRun plan = run_on(temp, {"repair", "--dry-run"});
    EXPECT_NE(plan.out.find("record 2: its body overlaps the body of record 1"), std::string::npos)
        << plan.out;
    ASSERT_EQ(run_on(temp, {"repair", "--yes"}).status, 0);
    EXPECT_EQ(run_on(temp, {"compress", "--yes"}).status, 0);
}

TEST(UtilWriteRefusals, AMissingBaseIsExitThreeAndNothingIsCreated) {
    TempBase temp;
    temp.write_file(header_file_name, "");
    for (const auto& command : write_commands(temp)) {
        const UtilRun run = run_on(temp, command);
        EXPECT_EQ(run.status, 3) << command[0];
        EXPECT_NE(run.err.find(temp.path(text_file_name)), std::string::npos) << run.err;
        EXPECT_FALSE(std::filesystem::exists(temp.path(text_file_name)));
    }
}

}  // namespace
