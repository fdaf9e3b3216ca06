// check: one damaged base per finding, the exit statuses, and nothing written or created.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include "msgbase/base_lock.h"
#include "msgbase/compress_files.h"
#include "util/util_fixture.h"

namespace {

/// Changes one record's bytes in the header file.
void patch_record(TempBase& temp, unsigned n, std::size_t at, const std::string& bytes) {
    // Records count from 1, so record 3 starts two record sizes into the file. The stretch
    // replaced is as long as the new bytes, so the file keeps its size and the other records stay
    // where they are.
    std::string headers = temp.bytes(header_file_name);
    headers.replace((n - 1) * header_record_size + at, bytes.size(), bytes);
    temp.write_file(header_file_name, headers);
}

// The defaulted equality lets whole lists be compared, so a test fails on a missing, extra or
// reordered finding as well as on a wrong one.
struct Finding {
    std::string severity;
    std::string kind;
    int record;  // 0: none
    bool operator==(const Finding&) const = default;
};

// gtest uses this when a comparison fails, so a mismatch reads "error body_past_end 2" and not as
// a dump of bytes.
std::ostream& operator<<(std::ostream& os, const Finding& f) {
    return os << f.severity << " " << f.kind << " " << f.record;
}

// Runs check with JSON output and returns its findings in the order it gave them. A wrong status
// is recorded with EXPECT, so the findings are still parsed and compared after it.
std::vector<Finding> findings_of(TempBase& temp, int expected_status, bool errors_only = false) {
    std::vector<std::string> args = {"check", "--json", "-d", temp.dir()};
    if (errors_only) args.push_back("--errors-only");
    const UtilRun run = run_util_on(args);
    EXPECT_EQ(run.status, expected_status) << run.err;
    const auto doc = json_of(run);
    std::vector<Finding> found;
    // A finding about the base as a whole has a null record in the JSON. It becomes 0 here, which
    // no real record can have since they count from 1.
    for (const auto& f : doc["findings"])
        found.push_back(
            {f["severity"], f["kind"], f["record"].is_null() ? 0 : f["record"].get<int>()});
    return found;
}

// One row of the table: a change made to a sound base of three messages, and the full list of
// findings it must give, in order. The name shows up in the failure message.
struct Damage {
    const char* name;
    std::function<void(TempBase&)> damage;
    std::vector<Finding> expected;
};

// Rows must account for side effects too. Cutting the text file to 20 bytes leaves message 1
// whole, but message 2, which starts at 17, runs past the end, and message 3 lies wholly beyond
// it, hence two findings.
const Damage damages[] = {
    {"partial record",
     [](TempBase& t) { t.write_file(header_file_name, t.bytes(header_file_name) + "xyz"); },
     {{"error", "partial_record", 0}}},
    {"body past the end",
     [](TempBase& t) { t.write_file(text_file_name, t.bytes(text_file_name).substr(0, 20)); },
     {{"error", "body_past_end", 2}, {"error", "body_past_end", 3}}},
    {"bodies overlap",
     [](TempBase& t) {
         // The length is passed because a bare literal would stop at its first NUL and patch one
         // byte instead of four. The four bytes are the offset 5, lowest byte first.
         patch_record(t, 3, header_field::body_offset_at, std::string("\x05\0\0\0", 4));
     },
     // Message 3 at byte 5 starts inside message 1, and message 2 (at 17) inside message 3.
     {{"error", "bodies_overlap", 3},
      {"error", "bodies_overlap", 2},
      {"note", "unreferenced_bytes", 0}}},
    {"both copies of a Compress",
     [](TempBase& t) {
         // Empty copies are enough here: the finding comes from both files being there, with
         // nothing in them to match.
         t.write_file(header_copy_file_name, "");
         t.write_file(text_copy_file_name, "");
     },
     {{"error", "compress_unfinished", 0}}},
    {"header copy between the renames",
     [](TempBase& t) { t.write_file(header_copy_file_name, t.bytes(header_file_name)); },
     {{"error", "compress_unfinished", 0}}},
    {"header copy that fits nothing",
     [](TempBase& t) { t.write_file(header_copy_file_name, "junk"); },
     {{"error", "compress_unfinished", 0}}},
    {"text copy alone",
     [](TempBase& t) { t.write_file(text_copy_file_name, "junk"); },
     {{"error", "compress_unfinished", 0}}},
    {"number out of order",
     [](TempBase& t) { patch_record(t, 2, header_field::number_at, std::string("\x07\0", 2)); },
     {{"note", "number_out_of_order", 2}}},
    {"unknown flag bits",
     [](TempBase& t) { patch_record(t, 1, header_field::flags_at, "\x81"); },
     {{"note", "unknown_flags", 1}}},
    {"a text without its NUL",
     [](TempBase& t) { patch_record(t, 3, header_field::re_at, std::string(37, 'R')); },
     {{"note", "text_without_nul", 3}}},
    {"a date and a time that do not parse",
     [](TempBase& t) {
         // Month 13 and hour 24 are each one past the last valid value, while both texts keep the
         // usual eight characters.
         patch_record(t, 1, header_field::date_at, "13/01/88");
         patch_record(t, 2, header_field::time_at, "24:00:00");
     },
     {{"note", "bad_date", 1}, {"note", "bad_time", 2}}},
    {"bytes no header points to",
     [](TempBase& t) { t.write_file(text_file_name, t.bytes(text_file_name) + "orphan"); },
     {{"note", "unreferenced_bytes", 0}}},
};

// Each row gets a fresh base, so damage never adds up from one row to the next. Status 1 is
// expected for rows that give nothing but notes as well as for errors.
TEST(UtilCheck, EachDamageGivesItsFinding) {
    for (const Damage& d : damages) {
        TempBase temp;
        temp.write_numbered(3);
        d.damage(temp);
        EXPECT_EQ(findings_of(temp, 1), d.expected) << d.name;
    }
}

// With --errors-only the note about record 2 is dropped from the list and no longer counts towards
// the status, which goes back to 0. Without the option the same base prints the note and counts
// it.
TEST(UtilCheck, ACleanBaseExitsZeroAndNotesCanBeLeftOut) {
    TempBase temp;
    temp.write_numbered(3);
    const UtilRun clean = run_util_on({"check", "-d", temp.dir()});
    EXPECT_EQ(clean.status, 0);
    EXPECT_EQ(clean.out, "check: 3 messages, no findings: the base is clean\n");
    patch_record(temp, 2, header_field::number_at, std::string("\x07\0", 2));
    EXPECT_EQ(findings_of(temp, 0, true), std::vector<Finding>{});
    const UtilRun text = run_util_on({"check", "-d", temp.dir()});
    EXPECT_EQ(text.out, "note: record 2: numbered 7, not 2\ncheck: 3 messages, 0 errors, 1 note\n");
}

// One record more than max_message_count, all zero bytes. Errors alone are asked for, so notes
// about the blank records cannot get into the comparison.
TEST(UtilCheck, MoreRecordsThanCanBeAddressed) {
    TempBase temp;
    temp.write_file(header_file_name,
                    std::string((max_message_count + 1) * header_record_size, '\0'));
    temp.write_file(text_file_name, "");
    EXPECT_EQ(findings_of(temp, 1, true), (std::vector<Finding>{{"error", "too_many_records", 0}}));
}

TEST(UtilCheck, AFileTheUserCannotWriteIsANote) {
    // Root can write to a file whatever its mode bits say, so the finding would not appear and the
    // test would fail for no good reason.
    if (geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
    TempBase temp;
    temp.write_numbered(2);
    chmod(temp.path(header_file_name).c_str(), 0444);
    EXPECT_EQ(findings_of(temp, 1), (std::vector<Finding>{{"note", "not_writable", 0}}));
}

// The lock is taken before the loop and held to the end of the test, so each command runs while a
// writer has the base.
TEST(UtilReading, CommandsThatReadChangeNothingCreateNothingAndWaitForNoLock) {
    TempBase temp;
    write_awkward_base(temp);
    const std::string headers = temp.bytes(header_file_name), texts = temp.bytes(text_file_name);
    struct stat before;
    stat(temp.path(header_file_name).c_str(), &before);
    temp.open();
    BaseWriteLock lock(temp.base);  // as papyron holds it while it writes
    ASSERT_TRUE(lock.held());
    for (std::vector<std::string> args : {std::vector<std::string>{"list"},
                                          {"show", "1", "2", "3", "4"},
                                          {"search", "x"},
                                          {"export", "--format", "mbox"},
                                          {"stats"},
                                          {"check"}}) {
        // The directory is added here so that the table above holds just the commands and their
        // own arguments.
        args.insert(args.end(), {"-d", temp.dir()});
        const UtilRun run = run_util_on(args);
        // Status 1 is let through because check gives it when it has findings; anything higher is
        // a failure of the command itself.
        EXPECT_LE(run.status, 1) << args[0] << ": " << run.err;
    }
    EXPECT_EQ(temp.bytes(header_file_name), headers);
    EXPECT_EQ(temp.bytes(text_file_name), texts);
    struct stat after;
    stat(temp.path(header_file_name).c_str(), &after);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    // Two entries are the header and text files, so a lock file, a copy or a temporary file left
    // by a command would show in the count.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(temp.dir()),
                            std::filesystem::directory_iterator()),
              2);
}

}  // namespace
