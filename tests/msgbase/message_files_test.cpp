// Finding, opening and counting the message files; reading and rewriting records and bodies.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <utility>
#include <vector>

#include "msgbase/message_base.h"
#include "support/temp_base.h"

namespace {

// Runs the file layer of a message base against real files in temporary directories. The first
// test locates a header and text file from a table of cases and opens what was found; later tests
// start from an open or deliberately broken pair and check record counts, failure reports, and
// reads and writes by record number or body offset. Locating settles the paths, and opening then
// creates missing files and sets the message count, so a test prepares its files before it opens.
// Failed opens return false and leave their details in a FileFailure.
bool exists(const std::string& path) {
    return access(path.c_str(), F_OK) == 0;
}

struct LocateCase {
    const char* name;
    std::vector<const char*> here;   // files in the current directory
    std::vector<const char*> there;  // files in the other directory
    const char* pcplus;              // "<other>" and "<other>/" name the other directory
    const char* header_path;         // "<other>/" stands for the other directory's prefix
    const char* text_path;
    // True when directory_prefix must become the other directory plus one slash; false when it
    // must stay empty, even with PCPLUS set.
    bool other_prefix;
};

// The cases fix the order of the search. One file in the current directory is enough to stay
// there, but PCPLUS counts when both files are in it; with just the header there, the result falls
// back to lower-case names here. Case is settled per file, so an upper-case header can go with a
// lower-case text file.
const LocateCase locate_cases[] = {
    {"current directory first",
     {"pcplus.hdr", "pcplus.msg"},
     {"pcplus.hdr", "pcplus.msg"},
     "<other>",
     "pcplus.hdr",
     "pcplus.msg",
     false},
    {"only the header here, no PCPLUS",
     {"pcplus.hdr"},
     {},
     nullptr,
     "pcplus.hdr",
     "pcplus.msg",
     false},
    {"PCPLUS without a trailing slash",
     {},
     {"pcplus.hdr", "pcplus.msg"},
     "<other>",
     "<other>/pcplus.hdr",
     "<other>/pcplus.msg",
     true},
    {"PCPLUS with a trailing slash",
     {},
     {"pcplus.hdr", "pcplus.msg"},
     "<other>/",
     "<other>/pcplus.hdr",
     "<other>/pcplus.msg",
     true},
    {"one file missing in PCPLUS",
     {},
     {"pcplus.hdr"},
     "<other>",
     "pcplus.hdr",
     "pcplus.msg",
     false},
    {"upper-case names in PCPLUS",
     {},
     {"PCPLUS.HDR", "PCPLUS.MSG"},
     "<other>",
     "<other>/PCPLUS.HDR",
     "<other>/PCPLUS.MSG",
     true},
    {"upper-case header here, text created lower-case",
     {"PCPLUS.HDR"},
     {},
     "",
     "PCPLUS.HDR",
     "pcplus.msg",
     false},
    {"nothing anywhere", {}, {}, nullptr, "pcplus.hdr", "pcplus.msg", false},
};

// Replaces the first placeholder, whose length is the 7 below; text without one comes back
// unchanged. With other "/tmp/x", "<other>/pcplus.hdr" becomes "/tmp/x/pcplus.hdr".
std::string expand(const std::string& text, const std::string& other) {
    std::string result = text;
    if (auto at = result.find("<other>"); at != std::string::npos) result.replace(at, 7, other);
    return result;
}

TEST(MessageFiles, AreLocatedHereOrInPcplus) {
    for (const LocateCase& c : locate_cases) {
        SCOPED_TRACE(c.name);
        TempBase here, other;
        for (const char* name : c.here) here.write_file(name, "");
        for (const char* name : c.there) other.write_file(name, "");
        // Paths found here are relative, so the opening and the exists checks below depend on this
        // directory staying current until the iteration ends.
        CurrentDirectory inside(here.dir());
        std::string pcplus = c.pcplus ? expand(c.pcplus, other.dir()) : "";

        MessageBase base;
        // An unset PCPLUS (null) and an empty one are separate inputs, and the table has both.
        locate_message_files(base, c.pcplus ? pcplus.c_str() : nullptr);
        EXPECT_EQ(base.header_path, expand(c.header_path, other.dir()));
        EXPECT_EQ(base.text_path, expand(c.text_path, other.dir()));
        EXPECT_EQ(base.directory_prefix, c.other_prefix ? other.dir() + "/" : "");

        // Opening creates whatever is missing, under the located name.
        FileFailure error;
        ASSERT_TRUE(open_message_base(base, error)) << error.reason();
        EXPECT_TRUE(exists(base.header_path));
        EXPECT_TRUE(exists(base.text_path));
        EXPECT_EQ(base.message_count, 0);
        close_message_base(base);
    }
}

// The count is the size divided by 128, rounded down and capped at 65535. 1000 bytes hold 7
// records with 104 bytes over; the last size holds 65536 whole records, one more than the cap.
TEST(MessageFiles, CountWholeRecordsOnly) {
    const std::pair<off_t, int> sizes[] = {
        {0, 0}, {127, 0}, {128, 1}, {1000, 7}, {65536 * 128 + 5, 65535}};
    for (auto [size, count] : sizes) {
        SCOPED_TRACE(size);
        TempBase temp;
        temp.write_file(header_file_name, "");
        // truncate also lengthens a file, filling it with zero bytes, so even the 8 MB case needs
        // no data written.
        ASSERT_EQ(truncate(temp.base.header_path.c_str(), size), 0);
        temp.open();
        EXPECT_EQ(temp.base.message_count, count);
    }
}

TEST(MessageFiles, OpenNeverTruncatesAndCreatesWithTheUmask) {
    TempBase temp;
    temp.write_file(text_file_name, "kept");
    mode_t old_mask = umask(027);
    temp.open();
    // The mask belongs to the whole process, so it is put back before any assertion can leave the
    // test early.
    umask(old_mask);
    struct stat status;
    ASSERT_EQ(stat(temp.base.header_path.c_str(), &status), 0);
    // Mask 027 takes write from the group and everything from others.
    EXPECT_EQ(status.st_mode & 0777, 0640u);
    EXPECT_EQ(temp.bytes(text_file_name), "kept");
}

TEST(MessageFiles, OpenFailureNamesTheFile) {
    TempBase temp;
    MessageBase base;
    FileFailure error;
    // The directory itself is missing. A missing file alone would be created and the open would
    // succeed.
    base.header_path = temp.path("missing/pcplus.hdr");
    base.text_path = temp.path("pcplus.msg");
    EXPECT_FALSE(open_message_base(base, error));
    EXPECT_EQ(error.error, ENOENT);
    EXPECT_EQ(error.step, FileStep::opening);
    EXPECT_EQ(open_failure_sentence(base, error),
              "Cannot open the header file " + base.header_path + ": no such file or directory");

    // A directory in the text file's place is refused before anything is opened.
    ASSERT_EQ(mkdir(temp.path("pcplus.msg").c_str(), 0755), 0);
    base.header_path = temp.path("pcplus.hdr");
    EXPECT_FALSE(open_message_base(base, error));
    EXPECT_EQ(open_failure_sentence(base, error), "Cannot open the message text file " +
                                                      base.text_path +
                                                      ": it is a directory, not an ordinary file");
    // Neither handle may be left set after a refusal, although the header path was usable this
    // time.
    EXPECT_EQ(base.header_file, -1);
    EXPECT_EQ(base.text_file, -1);
}

TEST(MessageFiles, ReadOnlyFileFailsToOpen) {
    // Root may write to a file of mode 0444, so the open below would succeed.
    if (geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
    TempBase temp;
    MessageBase base;
    FileFailure error;
    temp.write_file("readonly.hdr", "");
    chmod(temp.path("readonly.hdr").c_str(), 0444);
    base.header_path = temp.path("readonly.hdr");
    base.text_path = temp.path("pcplus.msg");
    EXPECT_FALSE(open_message_base(base, error));
    EXPECT_EQ(error.path, base.header_path);
    EXPECT_EQ(error.reason(), "the files may not be changed (permission denied)");
}

// Opens refused as for a user without the permission, root included.
struct DeniedOpens : FileOps {
    // Sets errno before returning -1, as the system call does, so the failure carries a real
    // cause.
    int open_file(const std::string&, int) const override {
        errno = EACCES;
        return -1;
    }
};

TEST(MessageFiles, APermissionRefusedSaysWhetherReadingOrChanging) {
    TempBase temp;
    temp.write_numbered(1);
    const DeniedOpens ops;
    // The error is the same for both functions; the wording must follow from how the files were to
    // be opened. A function pointer carries no default arguments, so the loop passes ops itself.
    const std::pair<bool (*)(MessageBase&, FileFailure&, const FileOps&), const char*> opens[] = {
        {open_message_base, "the files may not be changed (permission denied)"},
        {open_message_base_read_only, "the files may not be read (permission denied)"},
    };
    for (const auto& [open, reason] : opens) {
        MessageBase base;
        locate_message_files_in(base, temp.dir());
        FileFailure error;
        EXPECT_FALSE(open(base, error, ops));
        EXPECT_EQ(error.reason(), reason);
    }
}

// Records are numbered from 1, so record n starts at byte (n - 1) * 128. With three records, 0 and
// 4 are both out of range.
TEST(MessageFiles, HeadersAreReadAndRewrittenInPlace) {
    TempBase temp;
    temp.write_numbered(3);
    temp.open();
    HeaderBytes bytes;
    ASSERT_TRUE(read_header(temp.base, 2, bytes));
    EXPECT_EQ(header_text(decode_header(bytes).to), "TO 2");
    EXPECT_FALSE(read_header(temp.base, 4, bytes));
    EXPECT_FALSE(read_header(temp.base, 0, bytes));

    std::string before = temp.bytes(header_file_name);
    // Read afresh, because the two refused reads were given the same buffer.
    ASSERT_TRUE(read_header(temp.base, 2, bytes));
    bytes[8] ^= MSG_DELETED;
    // The last byte of the record, which shows that all 128 bytes are written back.
    bytes[127] = 0x77;
    ASSERT_TRUE(write_header(temp.base, 2, bytes));
    std::string after = temp.bytes(header_file_name);
    // Record 2 starts at 128, so its flags byte is at 136. Comparing the whole file also proves
    // records 1 and 3 untouched.
    before[128 + 8] = static_cast<char>(before[128 + 8] ^ MSG_DELETED);
    before[128 + 127] = 0x77;
    EXPECT_EQ(after, before);
}

TEST(MessageFiles, BodyPastTheEndDeliversWhatIsThere) {
    TempBase temp;
    temp.write_file(text_file_name, "0123456789");
    temp.open();
    // The buffer needs one byte more than the longest body read, 20, for the closing zero. The
    // 0xAA filling shows which bytes read_body really set.
    std::vector<std::uint8_t> buffer(21, 0xAA);
    ASSERT_TRUE(read_body(temp.base, 2, 3, buffer.data()));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer.data())), "234");

    buffer.assign(21, 0xAA);
    // Only 5 of the 20 bytes exist from offset 5 on. The result is false, yet those bytes are
    // delivered and the rest, up to the closing zero at index 20, is cleared.
    EXPECT_FALSE(read_body(temp.base, 5, 20, buffer.data()));
    EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + 5), "56789");
    for (std::size_t i = 5; i <= 20; ++i) EXPECT_EQ(buffer[i], 0) << i;
}

}  // namespace
