// export and stats on the awkward base: the lossless JSON, the text form, the counts.
#include <gtest/gtest.h>

#include <set>

#include "msgbase/compress_files.h"
#include "support/local_zone.h"
#include "util/base64.h"
#include "util/util_fixture.h"

namespace {

// Decoding each message's record and body and joining them in message order must give back the two
// base files byte for byte, so a record or body that is dropped, reordered or altered shows up as
// a mismatch.
TEST(UtilExport, JsonHoldsEveryRecordAndBodyByte) {
    // The expected timestamp of message 3 carries this zone's offset; without a fixed zone it
    // would depend on the machine running the test.
    LocalZone zone("America/New_York");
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
    // Stops the test here on a wrong count, because the checks below index messages 1 to 3
    // directly.
    ASSERT_EQ(doc["messages"].size(), 4u);
    std::string rebuilt_headers, rebuilt_texts;
    for (const auto& message : doc["messages"]) {
        // value() throws when the field is not valid base64, which fails the test instead of
        // comparing a partial rebuild.
        rebuilt_headers += from_base64(message["record"].get<std::string>()).value();
        rebuilt_texts += from_base64(message["body"].get<std::string>()).value();
    }
    EXPECT_EQ(rebuilt_headers, headers);  // texts whole, bytes behind NULs, bytes 126-127
    EXPECT_EQ(rebuilt_texts, texts);
    const auto& second = doc["messages"][1];
    EXPECT_EQ(second["unused"], nlohmann::json({0xAB, 0xCD}));
    // The readable name shows control bytes as their code page 437 glyphs: byte 1 becomes the
    // smiling face and the escape byte 0x1B the left arrow. The exact bytes remain in "record".
    EXPECT_EQ(second["from"], "A\u263A\u2190[2J");
    EXPECT_TRUE(second["body_complete"].get<bool>());
    // The header of message 4 claims more text than the file holds, so its body is exported as far
    // as it goes and marked incomplete.
    EXPECT_FALSE(doc["messages"][3]["body_complete"].get<bool>());
    EXPECT_EQ(doc["messages"][2]["timestamp"], "1999-12-31T23:59:59-05:00");
    EXPECT_EQ(doc["exported"], 4);
}

TEST(UtilExport, TextSeparatesMessagesWithAFormFeedLineAndTheFiltersApply) {
    TempBase temp;
    write_awkward_base(temp);
    const UtilRun run =
        run_util_on({"export", "-d", temp.dir(), "--not-deleted", "--range", "1-3"});
    ASSERT_EQ(run.status, 0) << run.err;
    // Position 0 means that no separator comes before the first message.
    EXPECT_EQ(run.out.find("Msg: 1 "), 0u);
    EXPECT_NE(run.out.find("second paragraph\n\f\nMsg: 2 "), std::string::npos) << run.out;
    // Message 3 lies inside the range but is deleted, so only --not-deleted can have left it out.
    EXPECT_EQ(run.out.find("Msg: 3 "), std::string::npos);
    EXPECT_EQ(run.out.find('\x1b'), std::string::npos);
}

TEST(UtilExport, OutputFileIsWholeOrAbsentAndNeverABaseFile) {
    TempBase temp;
    write_awkward_base(temp);
    const std::string target = temp.path("out.mbox");
    EXPECT_EQ(run_util_on({"export", "--format", "mbox", "-o", target, "-d", temp.dir()}).status,
              0);
    // The last message is exported too, although its body is cut short.
    EXPECT_NE(temp.bytes("out.mbox").find("X-Papyron-Number: 4\n"), std::string::npos);
    // Nothing but the export is left beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(temp.dir()),
                            std::filesystem::directory_iterator()),
              3);
    // A refused export must leave the text file as it was, so its bytes are taken before the
    // attempt and compared after it.
    const std::string before = temp.bytes(text_file_name);
    const UtilRun onto_base =
        run_util_on({"export", "-o", temp.path(text_file_name), "-d", temp.dir()});
    EXPECT_EQ(onto_base.status, 2);
    EXPECT_EQ(temp.bytes(text_file_name), before);
    // A missing directory is a failure of the run, status 3, unlike the usage errors around it,
    // which give 2.
    const UtilRun nowhere =
        run_util_on({"export", "-o", temp.path("no/such/dir/x"), "-d", temp.dir()});
    EXPECT_EQ(nowhere.status, 3);
    EXPECT_NE(nowhere.err.find("no such file or directory"), std::string::npos) << nowhere.err;
    EXPECT_EQ(run_util_on({"export", "--format", "mbox", "--raw", "-d", temp.dir()}).status, 2);
}

/// The value of each "Name: value" header line of an mbox, in order.
std::vector<std::string> header_values(const std::string& mbox, const std::string& name) {
    std::vector<std::string> values;
    // The leading newline ties the name to the start of a line: a search for "Status" would
    // otherwise also find "X-Status". A header on the very first line of the text is not found.
    const std::string start = "\n" + name + ": ";
    // The search resumes one character after the last match, so the newline that ends one value
    // can still begin the next match when two such headers are adjacent.
    for (std::size_t at = 0; (at = mbox.find(start, at)) != std::string::npos; ++at) {
        const std::size_t from = at + start.size();
        values.push_back(mbox.substr(from, mbox.find('\n', from) - from));
    }
    return values;
}

// Message 3 answers 1 and message 4 answers 3, each naming the number in front of its subject.
// Message 5 also names 1, but under another subject, and its date is invalid; it must join no
// thread.
std::vector<TestMessage> thread_messages() {
    return {
        {.to = "ALL",
         .from = "BOB",
         .re = "Modem help",
         .body = "Which modem?\r",
         .time = "14:09:13"},
        {.to = "BOB", .from = "ALICE", .re = "Old news", .body = "Gone\r", .flags = MSG_DELETED},
        {.to = "BOB", .from = "ALICE", .re = "(1)-Modem help", .body = "A 2400\r"},
        {.to = "ALICE",
         .from = "BOB",
         .re = "(3)-Modem help",
         .body = "Thanks\r",
         .date = "07/04/88"},
        {.to = "ALL",
         .from = "CAROL",
         .re = "(1)-Other things",
         .body = "Hm\r",
         .date = "99/99/99"},
    };
}

// Mail readers see the local time with its offset, the deleted one flagged, and threads;
// the IDs stay with the messages when a Compress renumbers them.
TEST(UtilExport, MboxCarriesZoneStatusThreadsAndStableIds) {
    LocalZone zone("America/New_York");
    TempBase temp;
    temp.write(thread_messages());
    const UtilRun run = run_util_on({"export", "--format", "mbox", "-d", temp.dir()});
    ASSERT_EQ(run.status, 0) << run.err;
    const auto dates = header_values(run.out, "Date");
    ASSERT_EQ(dates.size(), 4u);  // the fifth message's date does not parse
    // The two dates lie on either side of the change to summer time, so the offset has to follow
    // each message's date: -0500 in March, -0400 in July.
    EXPECT_EQ(dates[0], "Sat, 05 Mar 1988 14:09:13 -0500");
    EXPECT_EQ(dates[3], "Mon, 04 Jul 1988 14:07:09 -0400");
    EXPECT_EQ(header_values(run.out, "Status"), std::vector<std::string>(5, "O"));
    // Only the deleted message 2 has an X-Status line.
    EXPECT_EQ(header_values(run.out, "X-Status"), std::vector<std::string>{"D"});
    EXPECT_NE(run.out.find("Old news\nDate: Sat, 05 Mar 1988 14:07:09 -0500\nMessage-ID: <"),
              std::string::npos);
    const auto ids = header_values(run.out, "Message-ID");
    ASSERT_EQ(ids.size(), 5u);
    EXPECT_EQ(std::set<std::string>(ids.begin(), ids.end()).size(), 5u);
    // The ID starts with the stored date and time as digits: 03/05/88 14:09:13 gives
    // 19880305140913.
    EXPECT_EQ(ids[0].substr(0, 16), "<19880305140913.");
    // Values appear only for messages 3 and 4, so the deleted message and message 5 have no
    // In-Reply-To.
    EXPECT_EQ(header_values(run.out, "In-Reply-To"), (std::vector<std::string>{ids[0], ids[2]}));
    // References lists the whole chain, oldest first: message 4 names message 1 and then message
    // 3.
    EXPECT_EQ(header_values(run.out, "References"),
              (std::vector<std::string>{ids[0], ids[0] + " " + ids[2]}));

    // Without the deleted message the others move up one; their IDs do not.
    temp.open();
    // Removes message 2, so the former messages 3, 4 and 5 become 2, 3 and 4.
    ASSERT_EQ(compress_files(temp.base).result, CompressResult::compressed);
    const UtilRun after = run_util_on({"export", "--format", "mbox", "-d", temp.dir()});
    auto kept = ids;
    // Index 1 is the ID of the deleted message; the other four must come back unchanged and in
    // order.
    kept.erase(kept.begin() + 1);
    EXPECT_EQ(header_values(after.out, "Message-ID"), kept);
    EXPECT_EQ(header_values(after.out, "In-Reply-To"), (std::vector<std::string>{ids[0], ids[2]}));

    // An answered message left out of the export is not named.
    const UtilRun part =
        run_util_on({"export", "--format", "mbox", "--range", "2-", "-d", temp.dir()});
    // The range starts at the former message 3, whose answered message 1 is now outside the
    // export, so it gets no In-Reply-To. The former message 4 still names it, and its References
    // lose ids[0] as well.
    EXPECT_EQ(header_values(part.out, "In-Reply-To"), std::vector<std::string>{ids[2]});
    EXPECT_EQ(header_values(part.out, "References"), std::vector<std::string>{ids[2]});
}

TEST(UtilStats, CountsSizesDatesAndNames) {
    TempBase temp;
    write_awkward_base(temp);
    const std::string text = temp.bytes(text_file_name);
    temp.write_file(text_file_name, text + "spare");  // 5 of the 10 bytes message 4 misses
    const UtilRun run = run_util_on({"stats", "--json", "-d", temp.dir()});
    ASSERT_EQ(run.status, 0) << run.err;
    const auto s = json_of(run);
    EXPECT_EQ(s["message_count"], 4);
    EXPECT_EQ(s["deleted"], 1);
    EXPECT_EQ(s["private"], 1);
    EXPECT_EQ(s["header_file_bytes"], 4 * 128);
    // One header record of 128 bytes, that of the single deleted message.
    EXPECT_EQ(s["compress_frees"]["header_file"], 128);
    EXPECT_EQ(s["compress_frees"]["text_file"], 1);  // message 3's body of one byte
    EXPECT_EQ(s["unreferenced_bytes"], 0);           // "spare" is message 4's missing tail now
    EXPECT_EQ(s["oldest"]["position"], 1);           // 03/05/88
    EXPECT_EQ(s["newest"]["position"], 4);           // 01/15/02: 2002, past the pivot
    // Four senders over four messages means one each, so this entry also fixes which name comes
    // first in a tie.
    EXPECT_EQ(s["top_senders"][0], nlohmann::json({{"name", "John Smith"}, {"count", 1}}));
    EXPECT_EQ(s["top_senders"].size(), 4u);
}

// Names that differ only in case are counted together under the spelling met first, and the
// highest count leads the list.
TEST(UtilStats, SendersCountLettersOfEitherCaseAlike) {
    TempBase temp;
    temp.write({{.to = "ALL", .from = "mary", .re = "a", .body = "one"},
                {.to = "ALL", .from = "SYSOP", .re = "b", .body = "two"},
                {.to = "all", .from = "Mary", .re = "c", .body = "three"},
                {.to = "Bob", .from = "MARY", .re = "d", .body = ""}});
    const auto s = json_of(run_util_on({"stats", "--json", "-d", temp.dir()}));
    // Messages 1, 3 and 4 count for "mary", as message 1 spells it.
    EXPECT_EQ(s["top_senders"],
              nlohmann::json::parse(R"([{"name":"mary","count":3},{"name":"SYSOP","count":1}])"));
    // Messages 1 to 3 count for "ALL"; the "all" of message 3 adds to it without changing the
    // spelling.
    EXPECT_EQ(s["top_recipients"],
              nlohmann::json::parse(R"([{"name":"ALL","count":3},{"name":"Bob","count":1}])"));
}

}  // namespace
