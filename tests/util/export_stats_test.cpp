// export and stats on the awkward base: the lossless JSON, the text form, the counts.
#include <gtest/gtest.h>

#include "util/base64.h"
#include "util/util_fixture.h"

namespace {

TEST(UtilExport, JsonHoldsEveryRecordAndBodyByte) {
    TempBase temp;
    write_awkward_base(temp);
    const std::string headers = temp.bytes(header_file_name);
    const std::string texts = temp.bytes(text_file_name);
    const UtilRun run = run_util_on({"export", "--format", "json", "-d", temp.dir()});
    ASSERT_EQ(run.status, 0) << run.err;
    const auto doc = json_of(run);
    EXPECT_EQ(doc["format"], "papyron-export");
    EXPECT_EQ(doc["header_file_size"], headers.size());
    EXPECT_EQ(doc["text_file_size"], texts.size());
    ASSERT_EQ(doc["messages"].size(), 4u);
    std::string rebuilt_headers, rebuilt_texts;
    for (const auto& message : doc["messages"]) {
        rebuilt_headers += from_base64(message["record"].get<std::string>()).value();
        rebuilt_texts += from_base64(message["body"].get<std::string>()).value();
    }
    EXPECT_EQ(rebuilt_headers, headers);  // texts whole, bytes behind NULs, bytes 126-127
    EXPECT_EQ(rebuilt_texts, texts);
    const auto& second = doc["messages"][1];
    EXPECT_EQ(second["unused"], nlohmann::json({0xAB, 0xCD}));
    EXPECT_EQ(second["from"], "A\u263A\u2190[2J");
    EXPECT_TRUE(second["body_complete"].get<bool>());
    EXPECT_FALSE(doc["messages"][3]["body_complete"].get<bool>());
    EXPECT_EQ(doc["messages"][2]["timestamp"], "1999-12-31T23:59:59Z");
    EXPECT_EQ(doc["exported"], 4);
}

TEST(UtilExport, TextSeparatesMessagesWithAFormFeedLineAndTheFiltersApply) {
    TempBase temp;
    write_awkward_base(temp);
    const UtilRun run =
        run_util_on({"export", "-d", temp.dir(), "--not-deleted", "--range", "1-3"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out.find("Msg: 1 "), 0u);
    EXPECT_NE(run.out.find("second paragraph\n\f\nMsg: 2 "), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("Msg: 3 "), std::string::npos);
    EXPECT_EQ(run.out.find('\x1b'), std::string::npos);
}

TEST(UtilExport, OutputFileIsWholeOrAbsentAndNeverABaseFile) {
    TempBase temp;
    write_awkward_base(temp);
    const std::string target = temp.path("out.mbox");
    EXPECT_EQ(run_util_on({"export", "--format", "mbox", "-o", target, "-d", temp.dir()}).status,
              0);
    EXPECT_NE(temp.bytes("out.mbox").find("X-Papyron-Number: 4\n"), std::string::npos);
    // Nothing but the export is left beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(temp.dir()),
                            std::filesystem::directory_iterator()),
              3);
    const std::string before = temp.bytes(text_file_name);
    const UtilRun onto_base =
        run_util_on({"export", "-o", temp.path(text_file_name), "-d", temp.dir()});
    EXPECT_EQ(onto_base.status, 2);
    EXPECT_EQ(temp.bytes(text_file_name), before);
    const UtilRun nowhere =
        run_util_on({"export", "-o", temp.path("no/such/dir/x"), "-d", temp.dir()});
    EXPECT_EQ(nowhere.status, 3);
    EXPECT_NE(nowhere.err.find("No such file or directory"), std::string::npos) << nowhere.err;
    EXPECT_EQ(run_util_on({"export", "--format", "mbox", "--raw", "-d", temp.dir()}).status, 2);
}

TEST(UtilStats, CountsSizesDatesAndNames) {
    TempBase temp;
    write_awkward_base(temp);
    const std::string text = temp.bytes(text_file_name);
    temp.write_file(text_file_name, text + "spare");  // 5 of the 10 bytes message 4 misses
    const UtilRun run = run_util_on({"stats", "--json", "-d", temp.dir()});
    ASSERT_EQ(run.status, 0) << run.err;
    const auto s = json_of(run);
    EXPECT_EQ(s["messages"], 4);
    EXPECT_EQ(s["deleted"], 1);
    EXPECT_EQ(s["private"], 1);
    EXPECT_EQ(s["header_file_bytes"], 4 * 128);
    EXPECT_EQ(s["compress_frees"]["header_file"], 128);
    EXPECT_EQ(s["compress_frees"]["text_file"], 1);  // message 3's body of one byte
    EXPECT_EQ(s["unreferenced_bytes"], 0);           // "spare" is message 4's missing tail now
    EXPECT_EQ(s["oldest"]["position"], 1);           // 03/05/88
    EXPECT_EQ(s["newest"]["position"], 4);           // 01/15/02: 2002, past the pivot
    EXPECT_EQ(s["top_senders"][0], nlohmann::json({{"name", "John Smith"}, {"count", 1}}));
    EXPECT_EQ(s["top_senders"].size(), 4u);
}

TEST(UtilStats, SendersCountLettersOfEitherCaseAlike) {
    TempBase temp;
    temp.write({{.to = "ALL", .from = "mary", .re = "a", .body = "one"},
                {.to = "ALL", .from = "SYSOP", .re = "b", .body = "two"},
                {.to = "all", .from = "Mary", .re = "c", .body = "three"},
                {.to = "Bob", .from = "MARY", .re = "d", .body = ""}});
    const auto s = json_of(run_util_on({"stats", "--json", "-d", temp.dir()}));
    EXPECT_EQ(s["top_senders"],
              nlohmann::json::parse(R"([{"name":"mary","count":3},{"name":"SYSOP","count":1}])"));
    EXPECT_EQ(s["top_recipients"],
              nlohmann::json::parse(R"([{"name":"ALL","count":3},{"name":"Bob","count":1}])"));
}

}  // namespace
