// Marks: every flag written and flushed, or every flag as it was, whichever call fails.
#include "msgbase/marks.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "support/temp_base.h"

namespace {

/// Fails its fail_at-th read, write or flush (counted together), as a full disk would.
struct FaultyOps : FileOps {
    // Calls are counted from 1, so 0 lets every one through.
    int fail_at = 0;
    mutable int calls = 0, syncs = 0;
    mutable bool fired = false;
    // Only the one call fails: those after it go through, so the code under test can still put
    // back what it wrote.
    bool fails_now() const {
        if (++calls != fail_at) return false;
        fired = true;
        errno = ENOSPC;
        return true;
    }
    ssize_t read_at(int fd, void* data, std::size_t size, off_t offset) const override {
        return fails_now() ? -1 : FileOps::read_at(fd, data, size, offset);
    }
    ssize_t write_at(int fd, const void* data, std::size_t size, off_t offset) const override {
        return fails_now() ? -1 : FileOps::write_at(fd, data, size, offset);
    }
    int sync(int fd) const override {
        // Counted before the failure is decided, so a flush that fails counts too.
        ++syncs;
        return fails_now() ? -1 : FileOps::sync(fd);
    }
};

// Reads the flags from the file and not from the open base; positions start at 1, so message 700
// lies behind 699 records.
std::uint8_t flags_of(const TempBase& temp, unsigned position) {
    return static_cast<std::uint8_t>(
        temp.bytes(header_file_name)[(position - 1) * header_record_size + header_field::flags_at]);
}

TEST(Marks, EveryFlagOrNone) {
    // Marks more than one run apart, so that a failure can come after a run went in.
    const std::vector<FlagChange> changes = {{1, 0, MSG_DELETED},
                                             {700, 0, MSG_DELETED | MSG_PRIVATE}};
    // Each round fails one call later on a new base, until a round makes fewer calls than fail_at;
    // that one must succeed and ends the loop.
    for (int fail_at = 1;; ++fail_at) {
        SCOPED_TRACE(testing::Message() << "call " << fail_at);
        TempBase temp;
        temp.write_numbered(700);
        temp.open();
        const std::string before = temp.bytes(header_file_name);
        FaultyOps ops;
        ops.fail_at = fail_at;
        FileFailure failure;
        const bool written = write_marks(temp.base, changes, failure, ops);
        if (!ops.fired) {
            ASSERT_TRUE(written);
            EXPECT_EQ(flags_of(temp, 1), MSG_DELETED);
            EXPECT_EQ(flags_of(temp, 700), MSG_DELETED | MSG_PRIVATE);
            // One flush covers both runs of marks.
            EXPECT_EQ(ops.syncs, 1);
            break;
        }
        EXPECT_FALSE(written);
        // This holds also when the first mark was already written, so its old flag has to be put
        // back.
        EXPECT_EQ(temp.bytes(header_file_name), before);
        EXPECT_EQ(failure.path, temp.base.header_path);
        EXPECT_EQ(failure.reason(), plain_reason(ENOSPC));
    }
}

TEST(Marks, AFlipOfOneMessageIsFlushedAndARecordCutShortIsLeftAlone) {
    TempBase temp;
    temp.write_numbered(3);
    temp.open();
    FaultyOps ops;
    std::uint8_t flags = 0;
    FileFailure failure;
    ASSERT_TRUE(flip_mark(temp.base, 2, MSG_PRIVATE, flags, failure, ops));
    EXPECT_EQ(flags, MSG_PRIVATE);
    EXPECT_EQ(flags_of(temp, 2), MSG_PRIVATE);
    EXPECT_EQ(ops.syncs, 1);
    // A second flip of the same bit takes the mark off again.
    ASSERT_TRUE(flip_mark(temp.base, 2, MSG_PRIVATE, flags, failure, ops));
    EXPECT_EQ(flags_of(temp, 2), 0);

    // Two records and 9 bytes remain, so the third still has its flags byte at offset 8, yet a
    // record that is not whole must be refused and the file left unchanged.
    temp.write_file(header_file_name,
                    temp.bytes(header_file_name).substr(0, 2 * header_record_size + 9));
    const std::string cut = temp.bytes(header_file_name);
    EXPECT_FALSE(flip_mark(temp.base, 3, MSG_DELETED, flags, failure, ops));
    EXPECT_EQ(failure.step, FileStep::reading);
    EXPECT_EQ(temp.bytes(header_file_name), cut);
}

}  // namespace
