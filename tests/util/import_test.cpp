// import: the JSON round trip byte for byte into an empty base, the renumbering behind an
// existing base, and an export that is not one refused with nothing written.
#include <gtest/gtest.h>

#include "msgbase/compress_files.h"
#include "support/util_write.h"
#include "util/base64.h"
#include "util/import_json.h"
#include "util/message_fields.h"
#include "util/util_fixture.h"

namespace {

/// The awkward base compressed by the menu's Compress: numbers 1 to n, bodies back to back,
/// and every awkward byte of the records kept.
void write_compressed_awkward_base(TempBase& temp) {
    write_awkward_base(temp);
    // The compress works on a base opened in this process. It is closed again before the helper
    // returns, so callers export and read files that are no longer held open here.
    temp.open();
    ASSERT_EQ(compress_files(temp.base).result, CompressResult::compressed);
    close_message_base(temp.base);
}

// The export is put into the base's own directory, which goes away with the base. EXPECT is used
// because ASSERT needs a function returning void; after a failed export the path is still returned
// and the import that follows fails as well.
std::string export_json(const TempBase& temp) {
    const std::string file = temp.path("export.json");
    const UtilRun run = run_util_on({"export", "--format", "json", "-o", file, "-d", temp.dir()});
    EXPECT_EQ(run.status, 0) << run.err;
    return file;
}

// Byte equality needs both halves of the setup. An import numbers from 1 and lays bodies back to
// back, which the compressed source already has, and the empty target adds no shift to numbers or
// offsets.
TEST(UtilImport, AnExportOfACompressedBaseComesBackByteForByte) {
    TempBase from;
    write_compressed_awkward_base(from);
    const std::string file = export_json(from);
    TempBase into;
    into.write({});
    const UtilRun run = run_util_on({"import", file, "--yes", "-d", into.dir()});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "imported 3 messages as 1 to 3\n");
    EXPECT_EQ(into.bytes(header_file_name), from.bytes(header_file_name));
    EXPECT_EQ(into.bytes(text_file_name), from.bytes(text_file_name));
}

// Several runs, each body read into the run's one buffer and written from there.
TEST(UtilImport, AnExportOfSeveralRunsComesBackByteForByte) {
    std::vector<TestMessage> messages;
    // The default of ExportRuns gives the most messages one run takes, so 300 more make a second
    // run necessary whatever that limit is.
    const std::size_t count = ExportRuns{}.messages + 300;
    // A number divisible by 7 gets a body without its final return: "Message 7" ends bare,
    // "Message 8" has the return. A body end mistaken for a line end would thus change the text
    // file.
    for (std::size_t i = 1; i <= count; ++i)
        messages.push_back({.body = "Message " + std::to_string(i) + (i % 7 ? "\r" : "")});
    TempBase from;
    from.write(messages);
    const std::string file = export_json(from);
    TempBase into;
    into.write({});
    const UtilRun run = run_util_on({"import", file, "--yes", "-d", into.dir()});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(into.bytes(header_file_name), from.bytes(header_file_name));
    EXPECT_EQ(into.bytes(text_file_name), from.bytes(text_file_name));
}

// The expected header file is built by hand: the old records, then each exported record with only
// its number and body offset changed. A byte the import changes anywhere else makes the comparison
// fail.
TEST(UtilImport, AppendsBehindTheBaseRenumberedWithEveryOtherByteKept) {
    TempBase from;
    write_compressed_awkward_base(from);
    const std::string file = export_json(from);
    TempBase into;
    into.write({{.to = "ALL", .body = "Already here\r"}});
    const FilesOnDisk before(into);
    ASSERT_EQ(run_util_on({"import", file, "--yes", "-d", into.dir()}).status, 0);
    const std::string exported_header = from.bytes(header_file_name);
    std::string model = before.header;
    for (unsigned i = 0; i < 3; ++i) {
        HeaderBytes bytes;
        // Records have a fixed size and no separator, so record i starts at i times that size.
        std::memcpy(bytes.data(), exported_header.data() + i * header_record_size, bytes.size());
        MessageHeader header = decode_header(bytes);
        // The target holds one message, so the exported 1, 2 and 3 become 2, 3 and 4.
        header.number = static_cast<std::uint16_t>(i + 2);
        // Offsets count from the start of the text file. The new bodies go in behind the old text,
        // so each offset grows by the old text's length.
        header.body_offset += static_cast<std::uint32_t>(before.text.size());
        const HeaderBytes placed = encode_header(header);
        model.append(reinterpret_cast<const char*>(placed.data()), placed.size());
    }
    EXPECT_EQ(into.bytes(header_file_name), model);
    // The exported text is appended as one unchanged block; this is what lets a single shift serve
    // for all three offsets above.
    EXPECT_EQ(into.bytes(text_file_name), before.text + from.bytes(text_file_name));
}

// The cases cover the document's syntax, its header members, their types and order, and the single
// message. Each one must be refused with words that name its own fault.
TEST(UtilImport, WhatIsNoExportIsRefusedAndNothingIsWritten) {
    TempBase into;
    into.write({{.to = "ALL", .body = "Already here\r"}});
    const FilesOnDisk before(into);
    // 172 characters of base64 are 43 groups of four, or 129 bytes, less one for the "=": the 128
    // bytes of a record. The quotes are part of the string, so the cases can set it straight
    // behind a colon.
    const std::string zeros = "\"" + std::string(168, 'A') + "AAA=\"";  // 128 zero bytes
    // In the NUL case the export before it is 53 bytes long, so counted from 0 the NUL is byte 53.
    // Its tail is built with an explicit length of 8, since a plain literal would end at the NUL.
    // The long value is 2 MiB.
    const struct {
        const char* what;
        std::string text;
        const char* said;
    } cases[] = {
        {"not JSON", "{\"format\":", "it is not JSON"},
        {"another format", R"({"format":"other","version":1,"messages":[]})", "\"format\""},
        {"a record that is not 128 bytes",
         R"({"format":"papyron-export","version":1,"messages":[{"record":"AAAA","body":""}]})",
         "not 128 bytes"},
        {"no body",
         R"({"format":"papyron-export","version":1,"messages":[{"record":)" + zeros + "}]}",
         "has no \"body\""},
        {"a body that is not base64",
         R"({"format":"papyron-export","version":1,"messages":[{"record":)" + zeros +
             R"(,"body":"@@@@"}]})",
         "not base64"},
        {"a number for a format", R"({"format":5,"version":1,"messages":[]})",
         "\"format\" is a number"},
        {"a null format", R"({"format":null,"version":1,"messages":[]})", "\"format\" is null"},
        {"a text version", R"({"format":"papyron-export","version":"1","messages":[]})",
         "\"version\" is a text"},
        {"version 1.5", R"({"format":"papyron-export","version":1.5,"messages":[]})",
         "\"version\" is a number"},
        {"version 1.0", R"({"format":"papyron-export","version":1.0,"messages":[]})",
         "\"version\" is a number"},
        {"version true", R"({"format":"papyron-export","version":true,"messages":[]})",
         "\"version\" is a boolean"},
        {"version 2", R"({"format":"papyron-export","version":2,"messages":[]})",
         "\"version\" is not 1"},
        {"no version", R"({"format":"papyron-export","messages":[]})",
         "\"version\" must come before"},
        {"messages first", R"({"messages":[],"format":"papyron-export","version":1})",
         "must come before"},
        {"no messages", R"({"format":"papyron-export","version":1})", "no \"messages\""},
        {"messages an object", R"({"format":"papyron-export","version":1,"messages":{}})",
         "not an array"},
        {"an array", R"([1,2])", "not a JSON object"},
        {"a message that is a number", R"({"format":"papyron-export","version":1,"messages":[7]})",
         "message 1 is a number"},
        {"a record that is an array",
         R"({"format":"papyron-export","version":1,"messages":[{"record":[],"body":""}]})",
         "\"record\" of message 1 is an array"},
        {"two records",
         R"({"format":"papyron-export","version":1,"messages":[{"record":)" + zeros +
             ",\"record\":" + zeros + "}]}",
         "two \"record\""},
        {"a NUL and garbage behind the export",
         R"({"format":"papyron-export","version":1,"messages":[]})" + std::string("\0garbage", 8),
         "a NUL byte at byte 53"},
        {"a second document", R"({"format":"papyron-export","version":1,"messages":[]} {})",
         "not JSON"},
        {"a value longer than any export holds",
         R"({"format":"papyron-export","version":1,"x":")" + std::string(2 << 20, 'a') + "\"}",
         "a value longer than any export holds at byte"},
    };
    // One base serves for all cases and bad.json is overwritten each time. The snapshot dates from
    // before the first case, so a write that slips through shows in its own case and in those
    // after it.
    for (const auto& c : cases) {
        into.write_file("bad.json", c.text);
        const UtilRun run =
            run_util_on({"import", into.path("bad.json"), "--yes", "-d", into.dir()});
        EXPECT_EQ(run.status, 2) << c.what;
        EXPECT_NE(run.err.find(c.said), std::string::npos) << c.what << ": " << run.err;
        EXPECT_TRUE(FilesOnDisk(into) == before) << c.what;
    }
}

/// An export of count messages whose message bad (from 1; 0: none) has a body that is not
/// base64: the text of a hand-made document, in the export's own order of members.
std::string export_of(unsigned count, unsigned bad) {
    // The members come in the order the reader insists on: format and version before messages. The
    // same i gives the same message whatever the count, so a longer export begins with the
    // messages of a shorter one; the tests of skipped duplicates rest on that.
    std::string text = R"({"format":"papyron-export","version":1,"messages":[)";
    for (unsigned i = 1; i <= count; ++i) {
        TestMessage m{.body = "Message " + std::to_string(i) + "\r"};
        // Number and body offset keep their defaults, because the import assigns both when it
        // places a message.
        MessageHeader header;
        set_header_text(header.to, m.to);
        set_header_text(header.from, m.from);
        set_header_text(header.re, m.re);
        set_header_text(header.date, m.date);
        set_header_text(header.time, m.time);
        const HeaderBytes record = encode_header(header);
        if (i > 1) text += ',';
        // The loop starts at 1, so a bad of 0 matches no message and every body is sound. Only the
        // body is spoiled; the record before it stays readable, so the fault is found at the
        // "body".
        text += R"({"record":")" +
                base64({reinterpret_cast<const char*>(record.data()), record.size()}) +
                R"(","body":")" + (i == bad ? std::string("@@@@") : base64(m.body)) + "\"}";
    }
    return text + R"(],"exported":)" + std::to_string(count) + "}\n";
}

// The export is appended in runs: a fault found late keeps the runs before it whole and says
// how many went in; a base that the export would take past 65,535 refuses with exit 3.
TEST(UtilImport, AFaultPartWayKeepsTheRunsBeforeItAndSaysSo) {
    // Short messages: a run is as many as a run may hold, the fault in the second.
    const unsigned run = static_cast<unsigned>(ExportRuns{}.messages);
    // The fault is the 500th message of the second run. The 499 good ones before it in that run
    // must not go in, since a run is written whole or not at all.
    const unsigned count = run + 1000, bad = run + 500;
    TempBase into;
    into.write({});
    into.write_file("late.json", export_of(count, bad));
    const UtilRun late = run_util_on({"import", into.path("late.json"), "--yes", "-d", into.dir()});
    EXPECT_EQ(late.status, 2);
    EXPECT_NE(
        late.err.find("the \"body\" of message " + std::to_string(bad) + " is not base64; the " +
                      with_commas(run) + " messages before it went in, whole (1 to " +
                      std::to_string(run) + ")"),
        std::string::npos)
        << late.err;
    // Exactly one run of records is in the header file: nothing of the second was written, not
    // even in part.
    EXPECT_EQ(into.bytes(header_file_name).size(), run * header_record_size);
    // The tool's own check finds the half-filled base in order, so header records and text still
    // agree after the stop.
    const UtilRun check = run_util_on({"check", "-d", into.dir()});
    EXPECT_EQ(check.status, 0) << check.out;

    // With the fault mended, the same export can be given again. The first run is recognised as
    // present and skipped, and the 1,000 messages left are numbered on from there.
    into.write_file("good.json", export_of(count, 0));
    const UtilRun good = run_util_on({"import", into.path("good.json"), "--yes", "-d", into.dir()});
    EXPECT_EQ(good.status, 0) << good.err;
    EXPECT_EQ(good.out, "imported " + with_commas(count - run) + " messages as " +
                            std::to_string(run + 1) + " to " + std::to_string(count) + "; " +
                            with_commas(run) + " already in the base, skipped\n");
    // The text file must end with the last message's body, which shows that the second import went
    // on at the end of the text.
    const std::string texts = into.bytes(text_file_name);
    const std::string last = "Message " + std::to_string(count) + "\r";
    EXPECT_EQ(texts.substr(texts.size() - last.size()), last);
}

// A message the base holds already, fields and text, is skipped and counted, once in the
// base or earlier in the same export; --allow-duplicates takes it anyway.
TEST(UtilImport, ExactDuplicatesAreSkippedAndCounted) {
    // The steps build on one base: 5 messages, then 8 of which the first 5 are known, then the
    // same 8 again, then 5 forced in. The expected numbers follow from that order: 1 to 5, 6 to 8,
    // none, 9 to 13.
    TempBase into;
    into.write({});
    into.write_file("five.json", export_of(5, 0));
    ASSERT_EQ(run_util_on({"import", into.path("five.json"), "--yes", "-d", into.dir()}).status, 0);
    into.write_file("eight.json", export_of(8, 0));
    const UtilRun again =
        run_util_on({"import", into.path("eight.json"), "--yes", "-d", into.dir()});
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(again.out, "imported 3 messages as 6 to 8; 5 already in the base, skipped\n");
    // An import that skips everything still succeeds in its JSON form, with both counts given: 0
    // imported and 8 skipped.
    const UtilRun all =
        run_util_on({"import", into.path("eight.json"), "--yes", "-d", into.dir(), "--json"});
    EXPECT_EQ(json_of(all)["imported"], 0);
    EXPECT_EQ(json_of(all)["skipped"], 8);
    const UtilRun allowed = run_util_on(
        {"import", into.path("five.json"), "--allow-duplicates", "--yes", "-d", into.dir()});
    EXPECT_EQ(allowed.out, "imported 5 messages as 9 to 13\n");

    // Twice in one export: the second is a copy of the first. A flag that differs is no copy.
    TempBase fresh;
    // The second is a copy of the first and is left out. The third has the same text but is
    // private, so it counts as a message of its own: 2 go in and 1 is skipped.
    fresh.write({{.body = "Same\r"}, {.body = "Same\r"}, {.body = "Same\r", .flags = MSG_PRIVATE}});
    const std::string file = export_json(fresh);
    TempBase other;
    other.write({});
    const UtilRun twice = run_util_on({"import", file, "--yes", "-d", other.dir()});
    EXPECT_EQ(twice.out, "imported 2 messages as 1 to 2; 1 already in the base, skipped\n");
}

// Numbers end at 65,535, the most 16 bits hold. With 65,530 taken there is room for 5 of the 10,
// so the sixth is the one named in the refusal.
TEST(UtilImport, AFullBaseIsExitThreeWithNothingWritten) {
    TempBase into;
    into.write({});
    HeaderBytes record{};
    std::string headers;
    // The records are encoded here and written as one file. Each sets only its number, which is
    // enough to fill the base, and the text file stays as the empty base had it.
    for (unsigned n = 1; n <= 65530; ++n) {
        MessageHeader header;
        header.number = static_cast<std::uint16_t>(n);
        record = encode_header(header);
        headers.append(reinterpret_cast<const char*>(record.data()), record.size());
    }
    into.write_file(header_file_name, headers);
    into.write_file("ten.json", export_of(10, 0));
    const FilesOnDisk before(into);
    const UtilRun run = run_util_on({"import", into.path("ten.json"), "--yes", "-d", into.dir()});
    // The status is 3, not the 2 of a faulty export: the document is sound and it is the base that
    // cannot take it.
    EXPECT_EQ(run.status, 3);
    EXPECT_NE(run.err.find("message 6 of the export would pass 65,535; nothing was imported"),
              std::string::npos)
        << run.err;
    // The five messages that would have fitted are not written either, so the total is checked
    // before the first append. A fault found later, as in the test of the late fault, does leave
    // whole runs behind.
    EXPECT_TRUE(FilesOnDisk(into) == before);
}

}  // namespace
