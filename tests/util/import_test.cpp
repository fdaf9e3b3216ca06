// import: the JSON round trip byte for byte into an empty base, the renumbering behind an
// existing base, and an export that is not one refused with nothing written.
#include <gtest/gtest.h>

#include "msgbase/compress_files.h"
#include "support/util_write.h"
#include "util/util_fixture.h"

namespace {

/// The awkward base compressed by the menu's Compress: numbers 1 to n, bodies back to back,
/// and every awkward byte of the records kept.
void write_compressed_awkward_base(TempBase& temp) {
    write_awkward_base(temp);
    temp.open();
    ASSERT_EQ(compress_files(temp.base).result, CompressResult::compressed);
    close_message_base(temp.base);
}

std::string export_json(const TempBase& temp) {
    const std::string file = temp.path("export.json");
    const UtilRun run = run_util_on({"export", "--format", "json", "-o", file, "-d", temp.dir()});
    EXPECT_EQ(run.status, 0) << run.err;
    return file;
}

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
        std::memcpy(bytes.data(), exported_header.data() + i * header_record_size, bytes.size());
        MessageHeader header = decode_header(bytes);
        header.number = static_cast<std::uint16_t>(i + 2);
        header.body_offset += static_cast<std::uint32_t>(before.text.size());
        const HeaderBytes placed = encode_header(header);
        model.append(reinterpret_cast<const char*>(placed.data()), placed.size());
    }
    EXPECT_EQ(into.bytes(header_file_name), model);
    EXPECT_EQ(into.bytes(text_file_name), before.text + from.bytes(text_file_name));
}

TEST(UtilImport, WhatIsNoExportIsRefusedAndNothingIsWritten) {
    TempBase into;
    into.write({{.to = "ALL", .body = "Already here\r"}});
    const FilesOnDisk before(into);
    const std::string zeros = "\"" + std::string(168, 'A') + "AAA=\"";  // 128 zero bytes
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
    };
    for (const auto& c : cases) {
        into.write_file("bad.json", c.text);
        const UtilRun run =
            run_util_on({"import", into.path("bad.json"), "--yes", "-d", into.dir()});
        EXPECT_EQ(run.status, 2) << c.what;
        EXPECT_NE(run.err.find(c.said), std::string::npos) << c.what << ": " << run.err;
        EXPECT_TRUE(FilesOnDisk(into) == before) << c.what;
    }
}

}  // namespace
