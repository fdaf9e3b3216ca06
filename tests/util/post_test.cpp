// post: the layout against the editor's own typing, the files after against a model, the
// refusals that leave the files as they were.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <thread>

#include "support/editor_fixture.h"
#include "support/util_run.h"
#include "support/util_write.h"
#include "util/text_layout.h"

namespace {

/// Texts that exercise the wrap: words that end at columns 66 and 67, a word longer than a
/// line, runs of blanks, an indented line, empty lines between paragraphs.
const std::vector<std::string> layout_texts = {
    "Hello",
    std::string(66, 'a') + " bc",
    std::string(67, 'a') + " bc",
    std::string(60, 'x') + " abcdef",
    std::string(60, 'x') + " abcdefg hij",
    "short " + std::string(70, 'L') + " end",
    std::string(140, 'w'),
    "  indented  twice   blanked",
    "first paragraph line one\nline two\n\nsecond paragraph",
    "the quick brown fox jumps over the lazy dog and keeps running around the field until dark",
};

using PostLayout = EditorTest;

// The editor itself is the reference: its grid after the typing must match what lay_out_text makes
// of the same text, line by line.
TEST_F(PostLayout, IsWhatTypingTheLinesWithEnterGives) {
    for (const std::string& text : layout_texts) {
        // Grid and state start afresh for each text, or the typing before would show through.
        grid = EditorGrid{};
        fresh_state();
        state->insert_mode = 1;
        std::size_t start = 0;
        for (;;) {
            // Enter is pushed between the pieces and not after the last, so a text without a
            // newline gets no Enter.
            const std::size_t end = text.find('\n', start);
            for (char c :
                 text.substr(start, end == std::string::npos ? std::string::npos : end - start))
                platform.push_key(static_cast<std::uint8_t>(c));
            if (end == std::string::npos) break;
            platform.push_key(key::enter);
            start = end + 1;
        }
        // All keys are queued before the editor runs, and Esc comes last to end the session.
        platform.push_key(key::esc);
        run_editor(*state);
        TextGrid laid;
        LayoutFailure failure;
        ASSERT_TRUE(lay_out_text(text, laid, failure)) << text;
        for (int line = 0; line < grid_lines; ++line) {
            std::string expected = grid.line(line);
            // A row is grid_width cells with no terminator, so its length has to be given.
            std::string got(reinterpret_cast<const char*>(laid.data() + line * grid_width),
                            grid_width);
            // On a blank row find_last_not_of gives npos, and npos + 1 wraps to 0, which leaves an
            // empty string.
            got = got.substr(0, got.find_last_not_of(' ') + 1);
            EXPECT_EQ(got, expected) << "line " << line << " of: " << text;
        }
    }
}

TEST(PostLayoutLimits, ThirtyLinesFitAndTheThirtyFirstIsNamed) {
    std::string text;
    for (int i = 1; i <= 30; ++i) text += "line " + std::to_string(i) + "\n";
    TextGrid grid;
    LayoutFailure failure;
    EXPECT_TRUE(lay_out_text(text, grid, failure));
    EXPECT_FALSE(lay_out_text(text + "one more", grid, failure));
    EXPECT_EQ(failure.line, 31u);
    // A line that wraps uses the grid's lines up as well: 29 short lines and a long one.
    std::string wrapping;
    for (int i = 1; i <= 29; ++i) wrapping += "x\n";
    EXPECT_FALSE(lay_out_text(wrapping + std::string(100, 'y'), grid, failure));
    EXPECT_EQ(failure.line, 30u);
}

// The bodies take 3 and 7 bytes, so a new body starts at offset 10. The deleted message still
// holds its place, so the next number is 3.
std::vector<TestMessage> two_messages() {
    return {
        {.to = "ALL", .from = "SYSOP", .re = "Welcome", .body = "Hi\r"},
        {.to = "SYSOP", .from = "MARY", .re = "Upload", .body = "Thanks\r", .flags = MSG_DELETED}};
}

// The text goes through a file beside the base. The subject holds an accented letter in UTF-8, so
// a successful post also tests the conversion to code page 437, where that letter is byte 82.
UtilRun post(TempBase& temp, const std::string& text, std::vector<std::string> extra = {},
             const std::string& to = "John Smith", const std::string& from = "SYSOP") {
    temp.write_file("text.txt", text);
    std::vector<std::string> args = {"post",
                                     "-d",
                                     temp.dir(),
                                     "--to",
                                     to,
                                     "--from",
                                     from,
                                     "--subject",
                                     "Caf\xC3\xA9 hours",
                                     temp.path("text.txt")};
    args.insert(args.end(), extra.begin(), extra.end());
    return run_util_on(args);
}

TEST(UtilPost, AppendsTheRecordAndTheBodyTheSaveWould) {
    TempBase temp;
    temp.write(two_messages());
    const FilesOnDisk before(temp);
    const UtilRun run = post(temp, "Open \xE2\x94\x80 all\tday\r\n\r\nBye\n", {"--private"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "3\n");
    const std::string header = temp.bytes(header_file_name);
    const std::string text = temp.bytes(text_file_name);
    ASSERT_EQ(header.size(), before.header.size() + header_record_size);
    EXPECT_EQ(header.substr(0, before.header.size()), before.header);
    // The line-drawing character becomes byte C4, the tab four blanks and each CRLF a single CR.
    // The newline at the text's end leaves no CR behind.
    const std::string body = "Open \xC4 all    day\r\rBye";
    EXPECT_EQ(text, before.text + body);
    // The model: the record as the Save writes it, with the date and time the file got.
    HeaderBytes got;
    // The size checked above guarantees a whole record here to copy.
    std::memcpy(got.data(), header.data() + before.header.size(), got.size());
    const MessageHeader stored = decode_header(got);
    // The date and time come from the clock and cannot be foretold, so they are taken from the
    // stored record. The other fields are set independently, with the old text's size as the
    // body's offset.
    MessageHeader model = TempBase::header_of({.to = "John Smith",
                                               .from = "SYSOP",
                                               .re = "Caf\x82 hours",
                                               .body = body,
                                               .flags = MSG_PRIVATE,
                                               .date = std::string(header_text(stored.date)),
                                               .time = std::string(header_text(stored.time))},
                                              3, static_cast<std::uint32_t>(before.text.size()));
    EXPECT_EQ(encode_header(model), got);
    // The model borrowed its date from the record, so an empty one would have passed the
    // comparison; this check catches that.
    EXPECT_EQ(header_text(stored.date).size(), 8u);
}

TEST(UtilPost, RefusalsLeaveTheFilesAsTheyWere) {
    struct Case {
        const char* what;
        std::string text;
        std::string to;
        std::string from;
        const char* said;
    } cases[] = {
        {"a character without a code page 437 form", "ok\nnot \xE2\x82\xAC here\n", "A", "B",
         "Line 2, column 5"},
        {"bytes that are no UTF-8", "\xFF", "A", "B", "Line 1, column 1"},
        {"a text longer than the grid", std::string(30, '\n') + "x", "A", "B",
         "overflows at line 31"},
        {"a To longer than its field", "x", std::string(31, 'T'), "B", "--to: 31 characters"},
        {"an empty From", "x", "A", "", "--from NAME takes a name, not an empty text"},
    };
    for (const Case& c : cases) {
        TempBase temp;
        temp.write(two_messages());
        // The snapshot covers the base's two files, so the text file that post writes afterwards
        // does not disturb the comparison.
        const FilesOnDisk before(temp);
        const UtilRun run = post(temp, c.text, {}, c.to, c.from);
        EXPECT_EQ(run.status, 2) << c.what;
        EXPECT_NE(run.err.find(c.said), std::string::npos) << c.what << ": " << run.err;
        EXPECT_TRUE(FilesOnDisk(temp) == before) << c.what;
    }
}

// The copies of a Compress beside a base whose lock another program holds: a Compress in
// progress, waited for (--wait) as for any holder of the lock, not taken for damage.
TEST(UtilPost, WaitsForACompressInProgressRatherThanCallingItsCopiesDamage) {
    TempBase temp;
    temp.write(two_messages());
    temp.write_file("PCHDR.TMP", "");
    temp.write_file("PCMSG.TMP", "");
    LockHolder compress(temp.path(header_file_name));
    // This check comes before the thread starts, because leaving the test with a thread not yet
    // joined would end the program.
    ASSERT_TRUE(compress.locked());
    std::thread finishing([&] {
        // The lock is held for 0.3 seconds, well inside the 10 that --wait allows, to give the
        // post time to start and meet it.
        usleep(300000);
        // The copies go before the lock does. In the other order the post could take the lock and
        // find copies that no running Compress accounts for.
        std::filesystem::remove(temp.path("PCHDR.TMP"));
        std::filesystem::remove(temp.path("PCMSG.TMP"));
        compress.release();
    });
    const UtilRun run = post(temp, "After the Compress\n", {"--wait", "10"});
    // Joined before the next ASSERT, which may return early from the test.
    finishing.join();
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "3\n");
}

TEST(UtilPost, LossyPutsAQuestionMarkForEachCharacterWithoutAForm) {
    TempBase temp;
    temp.write({});
    // The euro sign is three bytes and the emoji four, yet either becomes one question mark: the
    // replacement is by character, not by byte.
    ASSERT_EQ(post(temp,
                   "a\xE2\x82\xAC"
                   "b\xF0\x9F\x98\x80"
                   "c",
                   {"--lossy"})
                  .status,
              0);
    EXPECT_EQ(temp.bytes(text_file_name), "a?b?c");
}

TEST(UtilPost, JsonGivesTheNewRecord) {
    TempBase temp;
    temp.write(two_messages());
    const UtilRun run = post(temp, "x", {"--json"});
    ASSERT_EQ(run.status, 0) << run.err;
    const auto doc = nlohmann::json::parse(run.out);
    EXPECT_EQ(doc["posted"]["number"], 3);
    // The subject is reported in UTF-8 again, although the record stores it in code page 437.
    EXPECT_EQ(doc["posted"]["subject"], "Caf\xC3\xA9 hours");
    EXPECT_EQ(doc["posted"]["body_offset"], 10);
}

}  // namespace
