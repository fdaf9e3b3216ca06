// mark and purge: the header file after, byte for byte, against the flags the model sets;
// purge's rules decided on headers; --dry-run writes nothing, times included.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "support/util_run.h"
#include "support/util_write.h"
#include "util/purge_rules.h"

namespace {

/// Five messages: 2 private, 4 deleted, dated a day apart, 5 with a date that does not parse.
std::vector<TestMessage> five_messages() {
    // Positions count from 1 in this order. Every body is two bytes long, which the count of freed
    // bytes further down depends on.
    return {
        {.to = "ALL", .from = "JOHN", .body = "1\r", .date = "01/01/88"},
        {.to = "SYSOP", .from = "MARY", .body = "2\r", .flags = MSG_PRIVATE, .date = "01/02/88"},
        {.to = "ALL", .from = "JOHN", .body = "3\r", .date = "01/03/88"},
        {.to = "BOB", .from = "MARY", .body = "4\r", .flags = MSG_DELETED, .date = "01/04/88"},
        {.to = "ALL", .from = "JOHN", .body = "5\r", .date = "13/45/88"}};
}

// The directory goes in right after the command's name: mark 1 --private becomes mark -d DIR 1
// --private. The arguments must therefore start with a command, as an empty list has no place
// after its first element.
UtilRun run_on(const TempBase& temp, std::vector<std::string> args) {
    args.insert(args.begin() + 1, {"-d", temp.dir()});
    return run_util_on(args);
}

TEST(UtilMark, SetsAndClearsOneFlagOfEachNamedRecordAndNothingElse) {
    const struct {
        std::vector<std::string> args;
        // Just the records that change are listed. For 1-3 --private, message 2 is left out
        // because it is private already.
        std::vector<std::pair<unsigned, std::uint8_t>> flags;  // position, flags after
        const char* said;
    } cases[] = {
        {{"3", "1", "--deleted", "--yes"},
         {{1, MSG_DELETED}, {3, MSG_DELETED}},
         "2 messages marked for deletion"},
        {{"4", "--undeleted"}, {{4, 0}}, "1 message no longer"},
        {{"1-3", "--private", "--yes"},
         {{1, MSG_PRIVATE}, {3, MSG_PRIVATE}},
         "2 messages marked private (1 already was)"},
        {{"2", "2", "--public"}, {{2, 0}}, "1 message made public"},
        {{"4", "--deleted"}, {}, "0 messages marked for deletion (1 already was)"},
    };
    for (const auto& c : cases) {
        // Each case gets a fresh base, since the run before it may have changed the flags.
        TempBase temp;
        temp.write(five_messages());
        std::string model = temp.bytes(header_file_name);
        // The model starts from the real bytes and replaces the flags of the listed records, so
        // comparing whole files also catches a change to another field or record.
        for (const auto& [position, flags] : c.flags) model = with_flags(model, position, flags);
        const std::string text = temp.bytes(text_file_name);
        std::vector<std::string> args = {"mark"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const UtilRun run = run_on(temp, args);
        // Finding nothing left to change is still a success, as when message 4 is marked deleted a
        // second time.
        EXPECT_EQ(run.status, 0) << c.args[0] << run.err;
        EXPECT_NE(run.out.find(c.said), std::string::npos) << run.out;
        EXPECT_EQ(temp.bytes(header_file_name), model) << c.args[0];
        EXPECT_EQ(temp.bytes(text_file_name), text);
    }
}

TEST(UtilMark, ANumberPastTheBaseIsAUsageErrorAndNothingIsMarked) {
    TempBase temp;
    temp.write(five_messages());
    const FilesOnDisk before(temp);
    // The refusals are a number past the last message, zero, a range that runs backwards, two
    // flags at once and no flag at all. In the first, message 1 is valid but must stay unmarked
    // because 6 is not. The first list spells out its type so that the loop can deduce one for the
    // rest.
    for (std::vector<std::string> args : {std::vector<std::string>{"mark", "1", "6", "--deleted"},
                                          {"mark", "0", "--deleted"},
                                          {"mark", "3-2", "--deleted"},
                                          {"mark", "1", "--deleted", "--private"},
                                          {"mark", "1"}}) {
        const UtilRun run = run_on(temp, args);
        EXPECT_EQ(run.status, 2) << args[1] << " " << args[2];
        EXPECT_TRUE(FilesOnDisk(temp) == before);
    }
}

/// The positions purge --dry-run --json would mark.
std::vector<int> would_mark(const TempBase& temp, std::vector<std::string> rules) {
    // A dry run leaves the base as it was, so one base can serve a whole table of rules.
    std::vector<std::string> args = {"purge", "--dry-run", "--json"};
    args.insert(args.end(), rules.begin(), rules.end());
    const UtilRun run = run_on(temp, args);
    EXPECT_EQ(run.status, 0) << run.err;
    std::vector<int> positions;
    const auto document = nlohmann::json::parse(run.out);
    // The order of the output is kept, so a caller's comparison checks the order as well as the
    // positions.
    for (const auto& message : document["messages"]) positions.push_back(message["position"]);
    return positions;
}

TEST(UtilPurge, TheRulesCombineAsDocumented) {
    TempBase temp;
    temp.write(five_messages());
    // Message 4 is already deleted, so it is neither listed nor counted, which leaves 1, 2, 3 and
    // 5. With --max-messages 2 the oldest two go, and when --keep-private spares 2, message 3 goes
    // in its place. --keep-last outranks --max-messages: keeping three protects 2, 3 and 5, so
    // just 1 is marked although three messages remain. --before leaves out the day it names.
    const struct {
        std::vector<std::string> rules;
        std::vector<int> marked;
    } cases[] = {
        {{"--before", "1988-01-03"}, {1, 2}},
        {{"--before", "1988-01-03", "--keep-private"}, {1}},
        {{"--older-than", "1"}, {1, 2, 3}},                         // the undated fifth is spared
        {{"--before", "1988-01-03", "--older-than", "1"}, {1, 2}},  // old by both
        {{"--keep-last", "2"}, {1, 2}},
        {{"--from", "john", "--keep-last", "1"}, {1, 3}},
        {{"--max-messages", "2"}, {1, 2}},
        {{"--max-messages", "2", "--keep-private"}, {1, 3}},
        {{"--max-messages", "3", "--before", "1988-01-02"}, {1}},
        {{"--max-messages", "2", "--before", "1988-01-02", "--keep-last", "3"}, {1}},
        {{"--max-messages", "1", "--keep-last", "4"}, {}},
        {{"--subject", "nothing like it"}, {}},
    };
    for (const auto& c : cases) {
        std::string shown;
        for (const auto& r : c.rules) shown += r + " ";
        EXPECT_EQ(would_mark(temp, c.rules), c.marked) << shown;
    }
}

TEST(UtilPurge, DryRunWritesNothingAndARealRunMarksWhatItShowed) {
    TempBase temp;
    temp.write(five_messages());
    const FilesOnDisk before(temp);
    const UtilRun preview = run_on(temp, {"purge", "--before", "1988-01-03", "--dry-run"});
    ASSERT_EQ(preview.status, 0) << preview.err;
    EXPECT_NE(preview.out.find("2 messages would be marked for deletion"), std::string::npos)
        << preview.out;
    // Two records and their bodies of two bytes, and the deleted fourth: 3 x 128 + 6.
    EXPECT_NE(preview.out.find("a Compress would free 390 bytes"), std::string::npos)
        << preview.out;
    EXPECT_TRUE(FilesOnDisk(temp) == before);

    // The same rule as the preview, now with --yes, must mark the two messages the preview
    // counted.
    const UtilRun run = run_on(temp, {"purge", "--before", "1988-01-03", "--yes"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("2 messages were marked for deletion"), std::string::npos) << run.out;
    // with_flags replaces the whole flags value, so the private flag of message 2 has to be given
    // again beside the deleted one.
    EXPECT_EQ(temp.bytes(header_file_name),
              with_flags(with_flags(before.header, 1, MSG_DELETED), 2, MSG_PRIVATE | MSG_DELETED));
    // Purge sets flags and leaves the bodies in place; their space is freed by a Compress.
    EXPECT_EQ(temp.bytes(text_file_name), before.text);
}

// --keep-private spares messages but selects none, so alone it is a usage error, as is a date that
// cannot be read.
TEST(UtilPurge, NeedsARule) {
    TempBase temp;
    temp.write(five_messages());
    EXPECT_EQ(run_on(temp, {"purge", "--keep-private"}).status, 2);
    EXPECT_EQ(run_on(temp, {"purge", "--before", "someday"}).status, 2);
}

// The result is a number in year, month, day order, so two dates compare as plain integers. From 1
// March 2000, 366 days back is 1 March 1999, because 2000 has a 29 February.
TEST(UtilPurgeDates, DaysBeforeCrossesMonthsYearsAndLeapDays) {
    EXPECT_EQ(days_before({2024, 3, 1}, 1), 20240229);
    EXPECT_EQ(days_before({2023, 3, 1}, 1), 20230228);
    EXPECT_EQ(days_before({2026, 1, 5}, 10), 20251226);
    EXPECT_EQ(days_before({2026, 12, 24}, 0), 20261224);
    EXPECT_EQ(days_before({2000, 3, 1}, 366), 19990301);
}

}  // namespace
