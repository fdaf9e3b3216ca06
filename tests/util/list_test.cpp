// list: the lines, the filters and the exit statuses.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <nlohmann/json.hpp>

#include "support/temp_base.h"
#include "support/util_run.h"

namespace {

// Each message differs in what the filters ask for: the second is the private one, the third the
// deleted one, and two subjects share "modem" in different case. The first keeps the default date,
// which the cases below need to lie before 12/31/99.
std::vector<TestMessage> three_messages() {
    return {{.to = "ALL", .from = "John Smith", .re = "Modem help", .body = "Hi\r"},
            {.to = "SYSOP",
             .from = "MARY",
             .re = "Upload",
             .body = "",
             .flags = MSG_PRIVATE,
             .date = "12/31/99"},
            {.to = "John",
             .from = "SYSOP",
             .re = "Re: modem",
             .body = "",
             .flags = MSG_DELETED,
             .date = "01/15/02"}};
}

/// The positions that list --json gives for the arguments.
std::vector<int> listed(TempBase& temp, std::vector<std::string> args, int expected_status = 0) {
    // The command and the base go in front, so the caller's list holds only the options under test
    // and may be empty.
    args.insert(args.begin(), {"list", "--json", "-d", temp.dir()});
    UtilRun run = run_util_on(args);
    EXPECT_EQ(run.status, expected_status) << run.err;
    std::vector<int> positions;
    // Parsing throws if the output is no JSON. A search without a match must therefore still print
    // a document, with an empty "messages", although its status is 1.
    const auto document = nlohmann::json::parse(run.out);
    for (const auto& message : document["messages"]) positions.push_back(message["position"]);
    return positions;
}

// Several filters narrow the list together: "john" in To and "modem" in the subject leave only
// message 3, though the subject alone finds 1 and 3.
TEST(UtilList, FiltersCombine) {
    TempBase temp;
    temp.write(three_messages());
    // Text filters match part of a field in either case. Both date limits include their own day,
    // so 12/31/99 passes --since and --until alike, and a date may be written in either form. A
    // range "-1" means up to position 1 and "2-" means from 2 to the end.
    struct Case {
        std::vector<std::string> args;
        std::vector<int> positions;
    } cases[] = {
        {{}, {1, 2, 3}},
        {{"--from", "smith"}, {1}},
        {{"--subject", "MODEM"}, {1, 3}},
        {{"--to", "john", "--subject", "modem"}, {3}},
        {{"--private"}, {2}},
        {{"--deleted"}, {3}},
        {{"--not-deleted"}, {1, 2}},
        {{"--since", "1999-12-31"}, {2, 3}},
        {{"--until", "12/31/99"}, {1, 2}},
        {{"--since", "2000-01-01", "--until", "2002-01-15"}, {3}},
        {{"--range", "2-3"}, {2, 3}},
        {{"--range", "2-"}, {2, 3}},
        {{"--range", "-1"}, {1}},
        {{"--range", "3"}, {3}},
        {{"--sort", "date"}, {1, 2, 3}},
    };
    for (const Case& c : cases) {
        // Only the failure message uses this text: the rows of the table have no names, so the
        // options tell which one failed.
        std::string shown;
        for (const auto& a : c.args) shown += a + " ";
        EXPECT_EQ(listed(temp, c.args), c.positions) << shown;
    }
    // A filter that finds nothing gives status 1 and an empty list, which a caller can tell from
    // the 2 of a usage error.
    EXPECT_EQ(listed(temp, {"--from", "nobody"}, 1), std::vector<int>{});
}

// The date 13/45/99 does not exist, so message 1 counts as undated. The rest are ordered by date
// and then time, with years read as 1999 and 2001.
TEST(UtilList, SortByDatePutsUndatedMessagesLast) {
    TempBase temp;
    temp.write(
        {{.to = "A", .from = "x", .re = "undated", .body = "", .date = "13/45/99"},
         {.to = "B", .from = "x", .re = "2001", .body = "", .date = "01/01/01", .time = "10:00:00"},
         {.to = "C", .from = "x", .re = "1999", .body = "", .date = "12/31/99"},
         {.to = "D",
          .from = "x",
          .re = "2001, earlier",
          .body = "",
          .date = "01/01/01",
          .time = "09:00:00"},
         {.to = "E", .from = "x", .re = "1999 again", .body = "", .date = "12/31/99"}});
    // Messages 3 and 5 share date and time and keep the order of the base. Message 4 is fifteen
    // places up the clock from nothing but its 09:00, which puts it before message 2 at 10:00; the
    // undated one ends the list.
    EXPECT_EQ(listed(temp, {"--sort", "date"}), (std::vector<int>{3, 5, 4, 2, 1}));
    // The range picks positions in the base before the sort, not places in the sorted list: 1 to 3
    // are chosen and then come out as 3, 2, 1.
    EXPECT_EQ(listed(temp, {"--sort", "date", "--range", "1-3"}), (std::vector<int>{3, 2, 1}));
    // An undated message cannot meet a date limit, so it drops out here instead of going last.
    EXPECT_EQ(listed(temp, {"--sort", "date", "--since", "2000-01-01"}), (std::vector<int>{4, 2}));
}

// Wrong values, options that exclude each other, an unknown option and a missing command all end
// the same way: status 2, the usage line on standard error and nothing on standard output.
TEST(UtilList, UsageErrorsExitTwoWithTheUsageLine) {
    TempBase temp;
    temp.write(three_messages());
    for (std::vector<std::string> args : {std::vector<std::string>{"list", "--since", "1999-02-30"},
                                          {"list", "--range", "3-1"},
                                          {"list", "--range", "x"},
                                          {"list", "--deleted", "--not-deleted"},
                                          {"list", "--bogus"},
                                          {"list", "--json", "--raw"},
                                          {}}) {
        // The directory is added to the empty list too, which then has options but no command. It
        // also means args[0] exists for the failure message in every case.
        args.insert(args.end(), {"-d", temp.dir()});
        UtilRun run = run_util_on(args);
        EXPECT_EQ(run.status, 2) << args[0];
        EXPECT_NE(run.err.find("Usage: papyron-util"), std::string::npos) << run.err;
        EXPECT_TRUE(run.out.empty());
    }
}

TEST(UtilList, AnEmptyOrRepeatedValueIsAUsageErrorNotTheOptionLeftOut) {
    TempBase temp;
    temp.write(three_messages());
    // The refusal has to name the option and the kind of value it wanted. The last row repeats -d
    // with the same directory: even an equal value given twice is refused, not merged.
    const std::pair<std::vector<std::string>, const char*> cases[] = {
        {{"list", "-d", ""}, "--directory DIR takes a directory, not an empty text"},
        {{"list", "--since", ""}, "--since DATE takes a date, not an empty text"},
        {{"list", "--until", ""}, "--until DATE takes a date, not an empty text"},
        {{"list", "--range", ""}, "--range N... takes message positions, not an empty text"},
        {{"restore", ""}, "takes a backup's directory, not an empty text"},
        {{"purge", "--before", "", "--older-than", "1"}, "--before DATE takes a date"},
        {{"list", "-d", temp.dir(), "-d", temp.dir()}, "--directory DIR is given only once"},
    };
    for (const auto& [args, words] : cases) {
        // PCPLUS names the base, so a value taken for none would find it and go on.
        const UtilRun run = run_util_on(args, temp.dir().c_str());
        EXPECT_EQ(run.status, 2) << args[1] << ": " << run.out;
        EXPECT_NE(run.err.find(words), std::string::npos) << run.err;
    }
}

// The argument a command echoes in its refusal reaches standard error in the visible form.
TEST(UtilList, APathIsEchoedWithItsControlBytesShown) {
    TempBase temp;
    // The name holds an escape byte and a bell, the frame of a terminal sequence that sets the
    // window title. Echoed raw, it would act on the terminal instead of being read.
    const UtilRun run = run_util_on({"list", "-d", temp.path("no\x1b]0;owned\a")});
    EXPECT_NE(run.status, 0);
    EXPECT_EQ(run.err.find('\x1b'), std::string::npos) << run.err;
    // Both control bytes appear as a backslash, an x and two hex digits, while the printable
    // characters between them stay as they are.
    EXPECT_NE(run.err.find("no\\x1b]0;owned\\x07"), std::string::npos) << run.err;
}

// Only the header file exists, and empty. The refusal must name the file that is absent, and
// looking for it must not create it, which opening for writing easily does.
TEST(UtilList, AMissingBaseExitsThreeAndCreatesNothing) {
    TempBase temp;
    temp.write_file(header_file_name, "");
    UtilRun run = run_util_on({"list", "-d", temp.dir()});
    EXPECT_EQ(run.status, 3);
    EXPECT_NE(run.err.find(temp.path(text_file_name)), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("no such file"), std::string::npos) << run.err;
    EXPECT_FALSE(std::filesystem::exists(temp.path(text_file_name)));
}

// The type of the file must be found out without a blocking open, or this test would hang instead
// of failing.
TEST(UtilList, APipeOrADirectoryInAFilesPlaceIsRefusedAtOnce) {
    TempBase temp;
    temp.write_file(header_file_name, "");
    ASSERT_EQ(mkfifo(temp.path(text_file_name).c_str(), 0600), 0);  // no writer: an open would wait
    UtilRun run = run_util_on({"list", "-d", temp.dir()});
    EXPECT_EQ(run.status, 3);
    EXPECT_NE(
        run.err.find(temp.path(text_file_name) + ": it is a pipe (FIFO), not an ordinary file"),
        std::string::npos)
        << run.err;
    // The pipe has to go first, since a directory cannot be created over an existing name.
    std::filesystem::remove(temp.path(text_file_name));
    std::filesystem::create_directory(temp.path(text_file_name));
    EXPECT_EQ(run_util_on({"list", "-d", temp.dir()}).status, 3);
}

TEST(UtilList, TheBaseIsFoundAsPapyronFindsIt) {
    TempBase temp;
    temp.write(three_messages());
    TempBase elsewhere;
    // The current directory is moved to an empty one, so that only the value passed for PCPLUS can
    // lead to the base. Without this the second run could find a base where the tests happen to be
    // started.
    CurrentDirectory here(elsewhere.dir());
    // The second argument of run_util_on stands for PCPLUS. With it the base is found without -d;
    // with nullptr there is nothing to go by and the status is 3.
    EXPECT_EQ(run_util_on({"list"}, temp.dir().c_str()).status, 0);
    EXPECT_EQ(run_util_on({"list"}, nullptr).status, 3);
}

TEST(UtilList, LinesShowGlyphsAndWholeFields) {
    TempBase temp;
    const std::string thirty_one(31, 'T');  // a To with no NUL
    // Control bytes in a field are shown as their code page 437 glyphs: 01 as a smiling face and
    // 1B as a left arrow. What follows the arrow is then plain text and no command to the
    // terminal.
    temp.write({{.to = thirty_one,
                 .from = "A\x01\x1b[2J",
                 .re = "x",
                 .body = "",
                 .flags = MSG_PRIVATE | MSG_DELETED}});
    UtilRun run = run_util_on({"list", "-d", temp.dir()});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out.find('\x1b'), std::string::npos) << "a control byte reached the output";
    EXPECT_NE(run.out.find("A\u263A\u2190[2J"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find(std::string(30, 'T')), std::string::npos);
    // The base has a single message, so the end of the output is the end of its line, where the
    // marks for private and deleted stand.
    EXPECT_EQ(run.out.substr(run.out.size() - 4), "P D\n");
}

}  // namespace
