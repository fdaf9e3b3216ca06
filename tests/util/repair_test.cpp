// repair: one damaged base per error check reports, each mended as the model says and clean
// by check afterwards; a healthy base left byte for byte; --dry-run writes nothing.
#include <gtest/gtest.h>

#include "msgbase/compress_files.h"
#include "support/util_write.h"
#include "util/util_fixture.h"

namespace {

namespace fs = std::filesystem;

// Each test writes a small base into its own temporary directory, spoils its files as raw bytes,
// runs the util's commands on that directory and compares the files afterwards. The mended result
// is judged against a second base, written fresh from the messages that should remain, so headers,
// offsets and numbers are all compared at once. The three bodies are 4, 4 and 6 bytes long and
// start at 0, 4 and 8 in a 14-byte text file; the offsets and byte counts in the damage table rest
// on those lengths.
std::vector<TestMessage> three_messages() {
    return {{.to = "ALL", .body = "One\r"},
            {.to = "BOB", .body = "Two\r", .flags = MSG_DELETED},
            {.to = "CAROL", .body = "Three\r", .flags = MSG_PRIVATE}};
}

// Positions count from 1, as in check's reports, so record 2 starts one header_record_size into
// the file. The value goes in low byte first: 12 becomes 0C 00 00 00. The header must already hold
// the record, since nothing here extends the string.
void set_field32(std::string& header, unsigned position, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        header[(position - 1) * header_record_size + at + i] = static_cast<char>(value >> (8 * i));
}
void set_field16(std::string& header, unsigned position, std::size_t at, std::uint16_t value) {
    header[(position - 1) * header_record_size + at] = static_cast<char>(value);
    header[(position - 1) * header_record_size + at + 1] = static_cast<char>(value >> 8);
}

/// A damaged base and the pair repair must make of it.
struct Damage {
    // Printed with a failed expectation, to tell which pass of the loop it came from.
    const char* name;
    // Runs on a base that already holds the three messages, and edits its files directly.
    std::function<void(TempBase&)> damage;
    std::vector<TestMessage> mended;  // written as TempBase writes: numbered, back to back
    // Looked for as a part of the dry run's output, so the report may say more around it.
    const char* said;
};

// Every case starts from the same three messages, and mended lists what repair must leave of them.
// Where only stray bytes or a leftover file are removed, that is the unchanged list; where body
// bytes are lost or shared, the list holds what the damaged header can still reach.
std::vector<Damage> damages() {
    auto messages = three_messages();
    auto cut = messages;
    cut[2].body = "Th";  // the text file lost its last four bytes
    auto shared = messages;
    shared[1].body = "One\r";  // record 2 pointed at record 1's body
    // Nothing is lost here: closing the gap gives the original layout again.
    auto gap_free = messages;
    return {
        {"a partial record",
         [](TempBase& t) { t.write_file(header_file_name, t.bytes(header_file_name) + "xyz"); },
         messages, "3 bytes of a partial record: they are dropped"},
        {"a body past the end",
         [](TempBase& t) {
             // 14 bytes become 10. Record 3 starts at 8 and claims 6, so only 2 of its bytes
             // remain.
             const std::string text = t.bytes(text_file_name);
             t.write_file(text_file_name, text.substr(0, text.size() - 4));
         },
         cut, "record 3: its body runs past the end of the text file: cut from 6 to the 2 bytes"},
        {"bodies that overlap",
         [](TempBase& t) {
             std::string header = t.bytes(header_file_name);
             // Record 2 keeps its length of 4 and now reads bytes 0 to 3, which are "One\r". Its
             // own text at 4 to 7 then belongs to no record, and the mended base has a second copy
             // of "One\r" in that place.
             set_field32(header, 2, header_field::body_offset_at, 0);
             t.write_file(header_file_name, header);
         },
         shared, "record 2: its body overlaps the body of record 1"},
        {"bytes no header points to",
         [](TempBase& t) {
             std::string header = t.bytes(header_file_name);
             std::string text = t.bytes(text_file_name);
             // The four extra bytes sit at 4 to 7, so bodies 2 and 3 move on to 8 and 12. Their
             // offsets must follow, or the case would test wrong bodies instead of a gap.
             t.write_file(text_file_name, text.substr(0, 4) + "lost" + text.substr(4));
             set_field32(header, 2, header_field::body_offset_at, 8);
             set_field32(header, 3, header_field::body_offset_at, 12);
             t.write_file(header_file_name, header);
         },
         gap_free, "4 bytes of the text file belong to no message"},
        {"a Compress's text copy", [](TempBase& t) { t.write_file("PCMSG.TMP", "partial"); },
         messages,
         "PCMSG.TMP is left by a Compress cut off before its header copy existed: removed"},
    };
}

/// What check finds: with notes, or its errors alone; empty for none.
std::string check_findings(const TempBase& temp, bool errors_only = true) {
    std::vector<std::string> args = {"check", "-d", temp.dir()};
    if (errors_only) args.push_back("--errors-only");
    const UtilRun run = run_util_on(args);
    return run.status == 0 ? std::string() : run.out;
}

// The order matters: check must find the damage first, the dry run must name it and leave the
// files alone, and only then does the real run mend them. A fresh base for each case keeps one
// damage from reaching the next.
TEST(UtilRepair, MendsEachErrorAsTheModelSaysAndCheckIsCleanAfter) {
    for (const Damage& d : damages()) {
        TempBase temp;
        temp.write(three_messages());
        d.damage(temp);
        ASSERT_FALSE(check_findings(temp, false).empty()) << d.name;
        // Taken after the damage, since the dry run is held to the damaged files and not to the
        // healthy ones.
        const FilesOnDisk damaged(temp);
        const UtilRun preview = run_util_on({"repair", "--dry-run", "-d", temp.dir()});
        EXPECT_EQ(preview.status, 0) << d.name << ": " << preview.err;
        EXPECT_NE(preview.out.find(d.said), std::string::npos) << d.name << ": " << preview.out;
        EXPECT_TRUE(FilesOnDisk(temp) == damaged) << d.name;

        const UtilRun run = run_util_on({"repair", "--yes", "-d", temp.dir()});
        ASSERT_EQ(run.status, 0) << d.name << ": " << run.err;
        EXPECT_NE(run.out.find(std::string("fixed: ")), std::string::npos) << run.out;
        TempBase model;
        model.write(d.mended);
        EXPECT_EQ(temp.bytes(header_file_name), model.bytes(header_file_name)) << d.name;
        EXPECT_EQ(temp.bytes(text_file_name), model.bytes(text_file_name)) << d.name;
        // Notes are asked for too, which is stricter than a base merely free of errors.
        EXPECT_EQ(check_findings(temp, false), "") << d.name;
        // Covers repair's own working copies as well as the PCMSG.TMP that the last case plants.
        EXPECT_FALSE(fs::exists(temp.path("PCHDR.TMP")) || fs::exists(temp.path("PCMSG.TMP")))
            << d.name;
    }
}

// At this point the old header file no longer fits the text. Compress drops the deleted message,
// leaving the 10 bytes "One\rThree\r", while the old record 3 still claims 6 bytes from offset 8.
// Mending from the old header would damage good messages, so the waiting header copy has to be put
// in place instead.
TEST(UtilRepair, ACompressCutOffBetweenItsRenamesIsFinishedAsStartUpFinishesIt) {
    TempBase temp;
    temp.write(three_messages());
    TempBase compressed;
    compressed.write(three_messages());
    compressed.open();
    ASSERT_EQ(compress_files(compressed.base).result, CompressResult::compressed);
    // The new text file in place, the new header file still waiting as the header copy.
    temp.write_file(text_file_name, compressed.bytes(text_file_name));
    temp.write_file("PCHDR.TMP", compressed.bytes(header_file_name));
    const UtilRun run = run_util_on({"repair", "--yes", "-d", temp.dir()});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("between its two renames: finished"), std::string::npos) << run.out;
    EXPECT_EQ(temp.bytes(header_file_name), compressed.bytes(header_file_name));
    EXPECT_FALSE(fs::exists(temp.path("PCHDR.TMP")));
    EXPECT_EQ(check_findings(temp), "");
}

// A number out of step is something check can note without calling it an error. Repair must then
// write nothing at all, rather than tidy the number while it is there.
TEST(UtilRepair, AHealthyBaseIsLeftByteForByteNotesAndAll) {
    TempBase temp;
    write_awkward_base(temp);
    std::string text = temp.bytes(text_file_name);
    temp.write_file(text_file_name, text + std::string(10, 'x'));  // message 4 whole again
    std::string header = temp.bytes(header_file_name);
    set_field16(header, 1, header_field::number_at, 7);  // a note, not an error
    temp.write_file(header_file_name, header);
    // Guards the setup: if an error were left in the base, repair would rightly change it and the
    // comparison below would mean nothing.
    ASSERT_EQ(check_findings(temp), "");
    const FilesOnDisk before(temp);
    const UtilRun run = run_util_on({"repair", "--yes", "-d", temp.dir()});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "repair: nothing to mend: the base is left as it is\n");
    EXPECT_TRUE(FilesOnDisk(temp) == before);
}

// The numbers run 1, 9, 3. The partial record gives repair a real error to mend; without it an odd
// number is no more than a note. Repair stops with status 3 and writes nothing, not even the
// harmless part of the mending, until --renumber allows the numbers to become 1, 2, 3.
TEST(UtilRepair, NumbersOutOfOrderAreKeptUnlessRenumberIsAsked) {
    TempBase temp;
    temp.write(three_messages());
    std::string header = temp.bytes(header_file_name);
    set_field16(header, 2, header_field::number_at, 9);
    temp.write_file(header_file_name, header + "xyz");
    const FilesOnDisk before(temp);
    const UtilRun refused = run_util_on({"repair", "--yes", "-d", temp.dir()});
    EXPECT_EQ(refused.status, 3);
    EXPECT_NE(refused.err.find("repair --renumber"), std::string::npos) << refused.err;
    EXPECT_TRUE(FilesOnDisk(temp) == before);
    ASSERT_EQ(run_util_on({"repair", "--renumber", "--yes", "-d", temp.dir()}).status, 0);
    TempBase model;
    model.write(three_messages());
    EXPECT_EQ(temp.bytes(header_file_name), model.bytes(header_file_name));
}

}  // namespace
