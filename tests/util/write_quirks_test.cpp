// Small things the writing commands must get right: a full base is exit 3 for import as for
// post; --wait takes only a number; post skips a byte-order mark; restore refuses a holder
// before it says what it would put in place.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/util_run.h"
#include "support/util_write.h"

namespace {

// One exported message is enough: 65,535 records plus 1 passes the limit. The export comes from a
// base of its own, since the full one must stay as it is for the final comparison.
TEST(UtilWriteQuirks, AFullBaseIsExitThreeForImportAsForPost) {
    TempBase from, full;
    from.write({{.body = "One\r"}});
    ASSERT_EQ(
        run_util_on({"export", "--json", "-o", from.path("one.json"), "-d", from.dir()}).status, 0);
    // 65,535 empty records: the most a base can address.
    full.write_file(header_file_name,
                    std::string(std::size_t{max_message_count} * header_record_size, '\0'));
    full.write_file(text_file_name, "");
    const FilesOnDisk before(full);
    // The refusal must be the same with and without --yes, so a full base is reported whether or
    // not the import was confirmed.
    for (const bool yes : {false, true}) {
        std::vector<std::string> args = {"import", from.path("one.json"), "-d", full.dir()};
        if (yes) args.push_back("--yes");
        const UtilRun run = run_util_on(args);
        EXPECT_EQ(run.status, 3) << run.err;
        // Exit 3 also stands for a damaged or missing base, so only this text shows that the
        // import stopped at the limit.
        EXPECT_NE(run.err.find("would pass 65,535; nothing was imported"), std::string::npos)
            << run.err;
    }
    full.write_file("text.txt", "Hello\n");
    EXPECT_EQ(run_util_on({"post", "--to", "A", "--from", "B", "--subject", "C",
                           full.path("text.txt"), "-d", full.dir()})
                  .status,
              3);
    EXPECT_TRUE(FilesOnDisk(full) == before);
}

TEST(UtilWriteQuirks, WaitTakesOnlyANumberOfSeconds) {
    TempBase temp;
    temp.write({{.body = "One\r"}});
    const FilesOnDisk before(temp);
    // NaN compares false with both bounds, so a plain "below 0 or above 3600" test would let it
    // through; -1, inf and 5000 each fall outside one bound.
    for (const char* wait : {"nan", "NaN", "-1", "inf", "5000"}) {
        const UtilRun run =
            run_util_on({"mark", "1", "--deleted", "--wait", wait, "-d", temp.dir()});
        EXPECT_EQ(run.status, 2) << wait << ": " << run.err;
        EXPECT_NE(run.err.find("--wait SECONDS takes a number from 0 to 3600"), std::string::npos)
            << run.err;
    }
    EXPECT_TRUE(FilesOnDisk(temp) == before);
}

TEST(UtilWriteQuirks, PostSkipsALeadingByteOrderMark) {
    TempBase marked, plain;
    for (TempBase* temp : {&marked, &plain}) temp->write({});
    // The escape \xBF ends at H because H is no hex digit; a text starting with A to F would be
    // read as part of it.
    marked.write_file("text.txt", "\xEF\xBB\xBFHello\n");
    plain.write_file("text.txt", "Hello\n");
    for (TempBase* temp : {&marked, &plain})
        ASSERT_EQ(run_util_on({"post", "--to", "A", "--from", "B", "--subject", "C",
                               temp->path("text.txt"), "-d", temp->dir()})
                      .status,
                  0);
    EXPECT_EQ(marked.bytes(text_file_name), plain.bytes(text_file_name));
    // Equal files alone would not show what was stored. The 9 bytes of the marked file become 5:
    // the mark's 3 and the final newline are gone.
    EXPECT_EQ(marked.bytes(text_file_name), "Hello");
}

TEST(UtilWriteQuirks, RestoreRefusesAHolderBeforeSayingWhatItWouldPutInPlace) {
    TempBase temp, backup;
    temp.write({{.body = "Now\r"}});
    backup.write({{.body = "Then\r"}});
    // The holder stays in scope to the end of the test, so the text file is still held while
    // restore runs.
    const OpenFileHolder holder(temp.path(text_file_name));
    ASSERT_TRUE(holder.holding());
    const FilesOnDisk before(temp);
    const UtilRun run = run_util_on({"restore", backup.dir(), "--yes", "-d", temp.dir()});
    EXPECT_EQ(run.status, 4) << run.err;
    // Exit 4 alone would also fit a restore that printed its plan first and then failed; the empty
    // output pins the order.
    EXPECT_EQ(run.out, "");
    EXPECT_TRUE(FilesOnDisk(temp) == before);
}

}  // namespace
