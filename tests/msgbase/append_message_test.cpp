// Appending messages: the bytes on disk, and both files unchanged after any failure.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

#include "msgbase/message_base.h"
#include "support/temp_base.h"

namespace {

// The expected records spell this moment as "03/05/88" and "14:07:09", so one-digit parts must be
// padded with a zero and the year cut to two digits.
const DateTime saved_at{1988, 3, 5, 14, 7, 9};

// Call this after the base is open, because the number comes from its message_count. The number is
// only the caller's expectation: where a board's record gets in first, the tests expect
// append_message to change it from 2 to 3. At 65,535 messages the cast wraps 65,536 to 0.
MessageHeader new_header(const MessageBase& base) {
    MessageHeader header;
    header.number = static_cast<std::uint16_t>(base.message_count + 1);
    set_header_text(header.to, "JOHN SMITH");
    set_header_text(header.from, "SYSOP");
    set_header_text(header.re, "Your question");
    header.flags = MSG_PRIVATE;
    return header;
}

// The text is copied from the first cell on with no bounds check, so it must fit the grid. The
// cells behind it keep their default, which the first test expects to be a space.
TextGrid grid_with(const std::string& first_line) {
    TextGrid grid;
    std::copy(first_line.begin(), first_line.end(), grid.data());
    return grid;
}

// Message n starts at (n - 1) * 128, so 128 is message 2. An offset past the end of the string
// makes substr throw, which is why the caller asserts the file's size first.
std::string record_at(const std::string& file, std::size_t at) {
    return file.substr(at, 128);
}

TEST(AppendMessage, WritesBodyAndHeaderAtTheEnds) {
    TempBase temp;
    temp.write({{.body = "first"}});
    // A text file past 65,535 bytes needs the full 32-bit offset.
    temp.write_file(text_file_name, std::string(70000, 'x'));
    temp.open();
    MessageHeader header = new_header(temp.base);
    // "JOHN SMITH" ends with its NUL at index 10, so index 20 lies behind it. The expected record
    // is built from a fresh header without this byte, so the comparison fails if it reaches the
    // disk.
    header.to[20] = 'G';  // garbage behind the NUL of a caller's text
    // The expected header leaves this field at its default, so the append must not carry these two
    // values into the record.
    header.unused = {1, 2};
    TextGrid grid = grid_with("Hello");
    FileFailure error;
    ASSERT_TRUE(append_message(temp.base, header, grid, saved_at, error)) << error.reason();

    EXPECT_EQ(temp.base.message_count, 2);
    // The body starts where the text file ended. An offset cut to 16 bits would give 70000 - 65536
    // = 4464 here.
    EXPECT_EQ(header.body_offset, 70000u);
    EXPECT_EQ(header.body_length, 5);
    EXPECT_EQ(temp.bytes(text_file_name), std::string(70000, 'x') + "Hello");
    EXPECT_EQ(grid.cells[5], ' ') << "the caller's grid keeps its text";

    MessageHeader expected;
    expected.number = 2;
    expected.body_offset = 70000;
    expected.body_length = 5;
    expected.flags = MSG_PRIVATE;
    set_header_text(expected.to, "JOHN SMITH");
    set_header_text(expected.from, "SYSOP");
    set_header_text(expected.re, "Your question");
    set_header_text(expected.date, "03/05/88");
    set_header_text(expected.time, "14:07:09");
    // Comparing the whole encoded record, not single fields, also covers the bytes behind each
    // text's NUL and the unused ones.
    HeaderBytes want = encode_header(expected);
    std::string header_file = temp.bytes(header_file_name);
    ASSERT_EQ(header_file.size(), 256u);
    EXPECT_EQ(record_at(header_file, 128), std::string(want.begin(), want.end()));
}

TEST(AppendMessage, EmptyBodyAndPartialRecord) {
    TempBase temp;
    temp.write({{.body = "first"}});
    // The file is now 128 + 50 = 178 bytes, which counts as one whole record. The new record must
    // start at 128, over the 50 stray bytes, and end at 256; appended at the plain end it would
    // start at 178 and every later look by number would miss it.
    temp.write_file(header_file_name, temp.bytes(header_file_name) + std::string(50, 'p'));
    temp.open();
    ASSERT_EQ(temp.base.message_count, 1);
    MessageHeader header = new_header(temp.base);
    FileFailure error;
    ASSERT_TRUE(
        append_message(temp.base, header, TextGrid{}, DateTime{2024, 12, 31, 23, 59, 58}, error))
        << error.reason();
    EXPECT_EQ(header.body_length, 0);
    // Even a message without text gets the text file's end as its offset, here behind the 5 bytes
    // of "first".
    EXPECT_EQ(header.body_offset, 5u);
    EXPECT_EQ(temp.bytes(text_file_name), "first");
    std::string header_file = temp.bytes(header_file_name);
    ASSERT_EQ(header_file.size(), 256u) << "the new record starts on the record boundary";
    HeaderBytes bytes;
    ASSERT_TRUE(read_header(temp.base, 2, bytes));
    MessageHeader read = decode_header(bytes);
    EXPECT_EQ(header_text(read.date), "12/31/24");
    EXPECT_EQ(header_text(read.time), "23:59:58");
}

/// Lets the file calls through but makes call number fail_at (counting writes, syncs, opens,
/// looks and the lock) fail; with short_first a write there stores half its bytes and the call
/// after it fails, as on a disk that fills up.
struct FaultyOps : FileOps {
    // Calls are counted from 1 and the count goes up before it is compared, so the default 0 makes
    // no call fail.
    int fail_at = 0;
    bool short_first = false;
    mutable int calls = 0;
    // Tells the test whether the fault was reached at all; a run that ends with this still false
    // made fewer calls than fail_at.
    mutable bool fired = false;
    mutable bool fail_next = false;

    bool fails_now() const {
        // Each asking counts as one call. The exchange clears fail_next as it reads it, so the
        // failure after a short write happens once and the clean-up calls behind it get through.
        if (++calls != fail_at && !std::exchange(fail_next, false)) return false;
        fired = true;
        errno = ENOSPC;
        return true;
    }
    ssize_t write_at(int fd, const void* data, std::size_t size, off_t offset) const override {
        // This looks ahead without counting, since fails_now would count the call and fail it.
        // With fail_at 4, a write that is call 4 stores 5 of the 11 bytes of "Hello there", and
        // call 5 fails with ENOSPC. A single byte can't be halved into a short write, so it takes
        // the plain failure below.
        if (short_first && calls + 1 == fail_at && size > 1) {
            ++calls;
            fail_next = true;
            return FileOps::write_at(fd, data, size / 2, offset);
        }
        return fails_now() ? -1 : FileOps::write_at(fd, data, size, offset);
    }
    int sync(int fd) const override { return fails_now() ? -1 : FileOps::sync(fd); }
    // The lock's opening, looks and taking, every look at a file's size, append mode.
    int append_mode(int fd, bool on) const override {
        return fails_now() ? -1 : FileOps::append_mode(fd, on);
    }
    int open_file(const std::string& path, int flags) const override {
        return fails_now() ? -1 : FileOps::open_file(path, flags);
    }
    int status(int fd, struct stat& status) const override {
        return fails_now() ? -1 : FileOps::status(fd, status);
    }
    int path_status(const std::string& path, struct stat& status) const override {
        return fails_now() ? -1 : FileOps::path_status(path, status);
    }
    int lock_whole(int fd, bool wait) const override {
        return fails_now() ? -1 : FileOps::lock_whole(fd, wait);
    }
};

// The loop moves the fault one call further each round, on a new base, until a round ends without
// reaching it. That way each step of the append is hit without the test knowing their number or
// order. Calls other than writes fail outright in both passes.
TEST(AppendMessage, AnyFailureLeavesBothFilesAsTheyWere) {
    for (bool short_first : {false, true}) {
        for (int fail_at = 1;; ++fail_at) {
            SCOPED_TRACE(testing::Message() << "call " << fail_at << " short " << short_first);
            TempBase temp;
            temp.write({{.body = "first"}});
            // The 7 stray bytes lie where the new record goes, so a failed append has to put them
            // back; cutting the file to its whole records would not restore it.
            temp.write_file(header_file_name, temp.bytes(header_file_name) + "partial");
            temp.open();
            std::string headers = temp.bytes(header_file_name);
            std::string texts = temp.bytes(text_file_name);

            FaultyOps ops;
            ops.fail_at = fail_at;
            ops.short_first = short_first;
            MessageHeader header = new_header(temp.base);
            FileFailure error;
            bool appended =
                append_message(temp.base, header, grid_with("Hello there"), saved_at, error, ops);
            // The fault lies behind the last call, so this round was an undisturbed append and
            // ends the pass.
            if (!ops.fired) {
                EXPECT_TRUE(appended);
                EXPECT_GT(fail_at, 3) << "two writes and two syncs at least";
                break;
            }
            if (appended) {
                // A failed look at a size is taken again once: the Save goes on, whole.
                EXPECT_EQ(temp.base.message_count, 2);
                EXPECT_EQ(temp.bytes(text_file_name), texts + "Hello there");
                continue;
            }
            // The reason must come from the call that failed, even though the clean-up makes
            // further file calls before append_message returns.
            EXPECT_EQ(error.reason(), "the disk is full");
            EXPECT_FALSE(error.path.empty());
            EXPECT_EQ(temp.base.message_count, 1);
            EXPECT_EQ(temp.bytes(header_file_name), headers);
            EXPECT_EQ(temp.bytes(text_file_name), texts);
        }
    }
}

/// Append mode can be put on but not taken off again: a later rewrite in place would land at
/// the end.
struct AppendModeStaysOps : FileOps {
    int append_mode(int fd, bool on) const override {
        // The comma expression sets errno and then yields -1, as a failing system call would.
        return on ? FileOps::append_mode(fd, on) : (errno = EIO, -1);
    }
};

// On Linux a pwrite to a descriptor in append mode ignores its offset and lands at the end. So
// failing to leave that mode has to fail the Save, although the bytes themselves were written.
TEST(AppendMessage, AFileLeftInAppendModeFailsTheSaveAndLeavesTheFilesAsTheyWere) {
    TempBase temp;
    temp.write({{.body = "first"}});
    temp.open();
    const std::string headers = temp.bytes(header_file_name), texts = temp.bytes(text_file_name);
    MessageHeader header = new_header(temp.base);
    FileFailure error;
    EXPECT_FALSE(append_message(temp.base, header, grid_with("Hello there"), saved_at, error,
                                AppendModeStaysOps{}));
    EXPECT_EQ(error.error, EIO);
    EXPECT_EQ(temp.base.message_count, 1);
    EXPECT_EQ(temp.bytes(header_file_name), headers);
    EXPECT_EQ(temp.bytes(text_file_name), texts);
}

TEST(AppendMessage, FileSizeLimitLeavesBothFilesAsTheyWere) {
    TempBase temp;
    temp.write({{.body = std::string(300, 'b')}});
    temp.open();
    std::string headers = temp.bytes(header_file_name);
    std::string texts = temp.bytes(text_file_name);

    // The limit and the ignored signal hold for a whole process, so a child takes them on and the
    // other tests keep their own settings.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The body's write stops 3 bytes in, at the limit; the next one fails with EFBIG.
        signal(SIGXFSZ, SIG_IGN);
        rlimit limit{303, 303};
        // Reads the present limits over the initial values, so that only the soft limit changes
        // and the hard one stays as it was. The text file has 300 bytes, so 3 of the 5 in "Hello"
        // fit below 303, while the header file would reach only 256.
        getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = 303;
        setrlimit(RLIMIT_FSIZE, &limit);
        MessageHeader header = new_header(temp.base);
        FileFailure error;
        bool appended = append_message(temp.base, header, grid_with("Hello"), saved_at, error);
        // A failed expectation in the child would not reach the parent's test result, so the
        // outcome travels as the exit status. _exit also skips destructors, so the child's copy of
        // temp does not clean up the directory the parent still reads.
        _exit(!appended && error.reason().find("largest size") != std::string::npos ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(temp.bytes(header_file_name), headers);
    EXPECT_EQ(temp.bytes(text_file_name), texts);
}

TEST(AppendMessage, RefusesAFullBase) {
    TempBase temp;
    temp.write_file(header_file_name, "");
    // Truncating upwards gives 65,535 zero-filled records, 8,388,480 bytes, without writing them.
    // That is the highest number a 16-bit message number can hold.
    ASSERT_EQ(truncate(temp.base.header_path.c_str(), off_t{65535} * 128), 0);
    temp.open();
    ASSERT_EQ(temp.base.message_count, 65535);
    MessageHeader header = new_header(temp.base);
    FileFailure error;
    EXPECT_FALSE(append_message(temp.base, header, grid_with("Hello"), saved_at, error));
    EXPECT_EQ(error.reason(), "the message base already holds 65,535 messages");
    EXPECT_EQ(temp.base.message_count, 65535);
    EXPECT_EQ(temp.bytes(text_file_name), "");
}

TEST(AppendMessage, RefusesToPassTwoGigabytes) {
    TempBase temp;
    temp.write_file(header_file_name, "");
    temp.write_file(text_file_name, "");
    // This is 2,147,483,645. The 5 bytes of "Hello" would end at 2,147,483,650, past 2^31, while
    // the 2 bytes of "Hi" end at 2,147,483,647 and still fit, so the two appends test both sides
    // of the limit.
    const off_t near_limit = (off_t{1} << 31) - 3;
    ASSERT_EQ(truncate(temp.base.text_path.c_str(), near_limit), 0);
    temp.open();
    MessageHeader header = new_header(temp.base);
    FileFailure error;
    EXPECT_FALSE(append_message(temp.base, header, grid_with("Hello"), saved_at, error));
    EXPECT_EQ(error.reason(), "the message text file would pass 2 GB");
    EXPECT_EQ(temp.base.message_count, 0);

    // The refused append must leave the base usable: the count is still 0, so the next header is
    // number 1 again and its body starts at the unchanged end.
    header = new_header(temp.base);
    ASSERT_TRUE(append_message(temp.base, header, grid_with("Hi"), saved_at, error))
        << error.reason();
    EXPECT_EQ(header.body_offset, static_cast<std::uint32_t>(near_limit));
}

}  // namespace

namespace {

/// File calls during which a board appends a message of its own, without any lock, right
/// after our body reaches the disk; the header write can be made to fail after it.
struct BoardInBetweenOps : FileOps {
    const TempBase& temp;
    bool fail_record = false;
    mutable int syncs = 0;
    explicit BoardInBetweenOps(const TempBase& t) : temp(t) {}

    // Reads both files as they are at this moment and writes them back longer. With "firstOurs" on
    // disk the board's body starts at 9, and its record, behind the one of 128 bytes, is number 2.
    void board_appends() const {
        const std::string text = temp.bytes(text_file_name), headers = temp.bytes(header_file_name);
        MessageHeader header;
        header.number = static_cast<std::uint16_t>(headers.size() / header_record_size + 1);
        header.body_offset = static_cast<std::uint32_t>(text.size());
        header.body_length = 5;
        set_header_text(header.from, "CALLER");
        const HeaderBytes record = encode_header(header);
        temp.write_file(text_file_name, text + "BOARD");
        temp.write_file(header_file_name, headers + std::string(record.begin(), record.end()));
    }
    int sync(int fd) const override {
        const int result = FileOps::sync(fd);
        // The real sync runs first, so our body is on disk before the board reads the text file's
        // end. Counting makes the board write only once.
        if (++syncs == 1) board_appends();
        return result;
    }
    ssize_t write_at(int fd, const void* data, std::size_t size, off_t offset) const override {
        // Between the first and the second sync the write due is our record's. The body's write
        // came while syncs was still 0, so it went through.
        if (fail_record && syncs == 1) return errno = ENOSPC, -1;
        return FileOps::write_at(fd, data, size, offset);
    }
};

TEST(AppendMessage, ABoardsAppendBetweenBodyAndRecordIsNeitherOverwrittenNorCutOff) {
    for (bool fail_record : {false, true}) {
        SCOPED_TRACE(fail_record ? "the record's write fails" : "the record is written");
        TempBase temp;
        temp.write({{.body = "first"}});
        temp.open();
        BoardInBetweenOps ops(temp);
        ops.fail_record = fail_record;
        MessageHeader header = new_header(temp.base);
        FileFailure error;
        const bool appended =
            append_message(temp.base, header, grid_with("Ours"), saved_at, error, ops);
        EXPECT_EQ(appended, !fail_record);
        // The board's body followed ours; its record is message 2 whatever happened to ours.
        EXPECT_EQ(temp.bytes(text_file_name), "firstOursBOARD");
        const std::string headers = temp.bytes(header_file_name);
        // The board's record must survive in both cases: first and board make 2, and ours behind
        // them makes 3. When our record fails, our body stays in the text file, since cutting it
        // off would take "BOARD" along.
        ASSERT_EQ(headers.size(), (fail_record ? 2u : 3u) * header_record_size);
        HeaderBytes board_record;
        std::copy_n(headers.begin() + header_record_size, header_record_size, board_record.begin());
        EXPECT_EQ(decode_header(board_record).body_offset, 9u);
        if (fail_record) continue;
        EXPECT_EQ(header.number, 3) << "numbered from the header file as it was at the write";
        EXPECT_EQ(header.body_offset, 5u);
        EXPECT_EQ(temp.base.message_count, 3);
    }
}

}  // namespace

namespace {

/// A board that found the files' ends just before our writes and writes there after them:
/// its body goes over ours, then its record over ours.
struct BoardWritesOverOps : FileOps {
    const TempBase& temp;
    mutable int syncs = 0;
    explicit BoardWritesOverOps(const TempBase& t) : temp(t) {}

    // A function of its own because ASSERT_EQ returns without a value, which sync, returning int,
    // could not do. The file is opened without O_APPEND so that the bytes land at the given
    // offset.
    static void write_over(const std::string& path, off_t at, const std::string& bytes) {
        const int fd = open(path.c_str(), O_WRONLY);
        ASSERT_EQ(pwrite(fd, bytes.data(), bytes.size(), at), static_cast<ssize_t>(bytes.size()));
        close(fd);
    }
    int sync(int fd) const override {
        const int result = FileOps::sync(fd);
        // Offset 5 is where "Ours!" was just written, and "BOARD" has the same length, so it
        // covers our body completely and the file's size gives no hint of it.
        if (++syncs == 1) write_over(temp.path(text_file_name), 5, "BOARD");
        if (syncs == 2) {
            MessageHeader header;
            header.number = 2;
            header.body_offset = 5;
            header.body_length = 5;
            set_header_text(header.from, "CALLER");
            const HeaderBytes record = encode_header(header);
            // Byte 128 is message 2's place, the end of the header file as the board had seen it
            // before our append.
            write_over(temp.path(header_file_name), 128, std::string(record.begin(), record.end()));
        }
        return result;
    }
};

TEST(AppendMessage, ABodyAndRecordThatABoardWroteOverAreWrittenAgainBehindIts) {
    TempBase temp;
    temp.write({{.body = "first"}});
    temp.open();
    BoardWritesOverOps ops(temp);
    MessageHeader header = new_header(temp.base);
    FileFailure error;
    ASSERT_TRUE(append_message(temp.base, header, grid_with("Ours!"), saved_at, error, ops))
        << error.reason();
    // The 5 bytes of "first" and 5 of "BOARD" put our second copy at 10. Our record must point
    // there, as the old offset 5 now leads to the board's text.
    EXPECT_EQ(temp.bytes(text_file_name), "firstBOARDOurs!");
    EXPECT_EQ(header.number, 3);
    EXPECT_EQ(header.body_offset, 10u);
    const std::string headers = temp.bytes(header_file_name);
    ASSERT_EQ(headers.size(), 3 * header_record_size);
    HeaderBytes ours;
    std::copy_n(headers.begin() + 2 * header_record_size, header_record_size, ours.begin());
    EXPECT_EQ(decode_header(ours).body_offset, 10u);
    EXPECT_EQ(temp.base.message_count, 3);
}

/// A board that sought the header file's end just before our record went in, and was held up
/// past our look back: its record goes over ours when the Save looks for holders.
struct BoardRecordOverOursOps : FileOps {
    const TempBase& temp;
    mutable bool written = false;
    explicit BoardRecordOverOursOps(const TempBase& t) : temp(t) {}
    std::vector<FileHolder> find_holders(const std::vector<HeldFile>& files,
                                         bool lasting) const override {
        // The exchange lets the board write on the first look only; later looks in the same Save
        // find the files as they are by then.
        if (!std::exchange(written, true)) {
            const int text = open(temp.path(text_file_name).c_str(), O_WRONLY | O_APPEND);
            const int header = open(temp.path(header_file_name).c_str(), O_WRONLY);
            MessageHeader record;
            record.number = 2;
            // Taken before the write, so it is the start of the board's body: 10, behind
            // "firstOurs!". The body is appended and spares ours; only the record is put over
            // ours, at 128.
            record.body_offset = static_cast<std::uint32_t>(lseek(text, 0, SEEK_END));
            record.body_length = 5;
            EXPECT_EQ(write(text, "BOARD", 5), 5);
            const HeaderBytes bytes = encode_header(record);
            EXPECT_EQ(pwrite(header, bytes.data(), bytes.size(), 128), 128);
            close(text);
            close(header);
        }
        return FileOps::find_holders(files, lasting);
    }
};

// Unlike the case before, our body is intact, so only the record is written again. It becomes
// message 3 and still points at 5; appending the body a second time would leave a copy that no
// record names.
TEST(AppendMessage, ARecordABoardWroteOverIsAppendedAgainForTheBodyStillThere) {
    TempBase temp;
    temp.write({{.body = "first"}});
    temp.open();
    BoardRecordOverOursOps ops(temp);
    MessageHeader header = new_header(temp.base);
    FileFailure error;
    ASSERT_TRUE(append_message(temp.base, header, grid_with("Ours!"), saved_at, error, ops))
        << error.reason();
    EXPECT_EQ(temp.bytes(text_file_name), "firstOurs!BOARD") << "our body once, behind no other";
    EXPECT_EQ(header.number, 3);
    EXPECT_EQ(header.body_offset, 5u);
    EXPECT_EQ(temp.bytes(header_file_name).size(), 3 * header_record_size);
}

}  // namespace
