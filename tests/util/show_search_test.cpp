// show and search on the awkward base: the editor's lines, the glyphs, the folding of letters.
#include <gtest/gtest.h>

#include "util/util_fixture.h"

namespace {

TEST(UtilShow, LaysOutTheTextAsTheEditorLoadsIt) {
    TempBase temp;
    write_awkward_base(temp);
    const UtilRun run = run_util_on({"show", "--json", "-d", temp.dir(), "2", "4", "1"});
    ASSERT_EQ(run.status, 0) << run.err;
    const auto doc = json_of(run);
    ASSERT_EQ(doc["messages"].size(), 3u);
    const auto& second = doc["messages"][0];
    EXPECT_EQ(second["position"], 2);
    // The 68th character ends the line by itself; BEL shows as its glyph.
    EXPECT_EQ(second["lines"], nlohmann::json({std::string(68, 'A'), "BBB", "From the board",
                                               ">From quoted\u2022"}));
    EXPECT_EQ(second["to"], std::string(31, 'T'));  // bounded by its size without a NUL
    EXPECT_EQ(second["subject"], "Hi");             // nothing behind the NUL
    // What the end of the text file left of message 4; the empty line of message 1 is kept.
    EXPECT_EQ(doc["messages"][1]["lines"], nlohmann::json::array({"The end"}));
    EXPECT_EQ(doc["messages"][2]["lines"], nlohmann::json({"Hello there", "", "second paragraph"}));
}

TEST(UtilShow, TextFormHasTheViewersHeaderLines) {
    TempBase temp;
    write_awkward_base(temp);
    const UtilRun run = run_util_on({"show", "-d", temp.dir(), "3"});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string expected =
        "Msg: 3      To: SYSOP                               12/31/99 23:59:59\n"
        "           From: MARY\n"
        "             Re: Caf\u00e9 night                           Private Deleted\n" +
        [] {
            std::string rule;
            for (int i = 0; i < 71; ++i) rule += "\u2500";
            return rule;
        }() +
        "\nx\n";
    EXPECT_EQ(run.out, expected);
}

TEST(UtilShow, RawGivesTheStoredBytesAndNoMessageIsAUsageError) {
    TempBase temp;
    write_awkward_base(temp);
    const UtilRun raw = run_util_on({"show", "--raw", "-d", temp.dir(), "2"});
    ASSERT_EQ(raw.status, 0) << raw.err;
    EXPECT_NE(raw.out.find("A\x01\x1b[2J"), std::string::npos);
    EXPECT_NE(raw.out.find(bytes_of("Hi\0junk", 7)), std::string::npos);
    const UtilRun missing = run_util_on({"show", "-d", temp.dir(), "5"});
    EXPECT_EQ(missing.status, 2);
    EXPECT_NE(missing.err.find("There is no message 5: the base holds 4 messages"),
              std::string::npos)
        << missing.err;
}

/// The positions, and for each the matches as "field:line", that search --json gives.
std::vector<std::string> found(TempBase& temp, std::vector<std::string> args, int status = 0) {
    args.insert(args.begin(), {"search", "--json", "-d", temp.dir()});
    const UtilRun run = run_util_on(args);
    EXPECT_EQ(run.status, status) << run.err;
    std::vector<std::string> result;
    const auto doc = json_of(run);
    for (const auto& message : doc["messages"])
        for (const auto& match : message["matches"])
            result.push_back(
                std::to_string(message["position"].get<int>()) + " " +
                match["field"].get<std::string>() +
                (match.contains("line") ? ":" + std::to_string(match["line"].get<int>()) : ""));
    return result;
}

TEST(UtilSearch, FindsWordsInHeadersAndLines) {
    TempBase temp;
    write_awkward_base(temp);
    using V = std::vector<std::string>;
    struct Case {
        V args;
        V matches;
    } cases[] = {
        {{"hello"}, {"1 body:1"}},
        {{"PARAGRAPH"}, {"1 body:3"}},
        {{"from"}, {"2 body:3", "2 body:4"}},
        {{"smith"}, {"1 from"}},
        {{"smith", "--in", "to,subject,body"}, {}},
        {{"AB"}, {}},                    // across the end of a 68-character line: two lines
        {{"caf\u00e9"}, {"3 subject"}},  // the pattern's e acute is the byte 0x82
        {{"caf\u00c9"}, {}},             // E acute (0x90) is another letter: Find folds a to z only
        {{"missing"}, {}},               // cut off by the end of the text file
        {{"--regex", "^from\\b"}, {"2 body:3"}},
        {{"--regex", "b{3}$"}, {"2 body:2"}},
        {{"the", "--not-deleted", "--range", "1-2"}, {"1 body:1", "2 body:3"}},
    };
    for (const Case& c : cases) {
        const bool none = c.matches.empty();
        EXPECT_EQ(found(temp, c.args, none ? 1 : 0), c.matches) << c.args[0];
    }
}

TEST(UtilSearch, TextFormShowsTheLineNumbersAndABadPatternIsAUsageError) {
    TempBase temp;
    write_awkward_base(temp);
    const UtilRun run = run_util_on({"search", "-d", temp.dir(), "quoted"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("\n        4: >From quoted\u2022\n"), std::string::npos) << run.out;
    for (std::vector<std::string> args : {std::vector<std::string>{"--regex", "(unclosed"},
                                          {"\u4e2d"} /* no code page 437 form */,
                                          {"x", "--in", "body,nowhere"}}) {
        args.insert(args.begin(), {"search", "-d", temp.dir()});
        EXPECT_EQ(run_util_on(args).status, 2) << args[3];
    }
}

}  // namespace
