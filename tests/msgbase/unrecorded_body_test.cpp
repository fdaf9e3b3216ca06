// A board that writes its body and only then opens the header file can be between its two
// writes when a Compress puts the new pair in place: its record then goes into the new header
// file, pointing at the old text file's bytes. The Compress waits for that record (bounded,
// the waiter told, Esc stops it) only when the old text file's end is fresh bytes no record
// accounts for, and gives the body its place in the new pair when the record comes.
#include <fcntl.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "msgbase/base_lock.h"
#include "msgbase/compress_files.h"
#include "support/sim_fs.h"

namespace {

const std::string dir = "/base";
const std::string late_body = "LATE\rfrom a caller";

/// Counts what a Compress asks of the screen while it waits for a record.
struct RecordWaiter : LockWaiter {
    unsigned asked = 0, stopped = 0;
    std::function<bool(unsigned asked)> answer = [](unsigned) { return true; };
    bool keep_waiting() override { return false; }
    void stop_waiting() override { ++stopped; }
    bool keep_waiting_for_record() override { return answer(++asked); }
};

std::string record_bytes(std::uint16_t number, std::uint32_t offset, std::uint16_t length,
                         std::uint8_t flags = 0) {
    MessageHeader header;
    header.number = number;
    header.body_offset = offset;
    header.body_length = length;
    header.flags = flags;
    const HeaderBytes bytes = encode_header(header);
    return std::string(bytes.begin(), bytes.end());
}

/// A base in memory beside a board that writes one file at a time.
struct BaseBesideBoard {
    SimFs fs;
    SimProcess program{fs, "papyron"}, board{fs, "board"};
    MessageBase base;
    RecordWaiter waiter;

    /// Three messages, the first marked deleted (so that a Compress rewrites the pair), with
    /// stale bytes behind them when asked.
    void make_base(const std::string& stale_tail = "") {
        fs.add_file(
            dir + "/" + header_file_name,
            record_bytes(1, 0, 4, MSG_DELETED) + record_bytes(2, 4, 4) + record_bytes(3, 8, 4));
        fs.add_file(dir + "/" + text_file_name, "Gone" + std::string("One\rTwo\r") + stale_tail);
        locate_message_files_in(base, dir, program);
        FileFailure failure;
        ASSERT_TRUE(open_message_base(base, failure, program)) << failure.reason();
        base.lock_waiter = &waiter;
    }
    /// The board's body at the text file's end, the file closed: its offset.
    off_t board_writes_body() {
        const int fd = board.open_file(base.text_path, O_WRONLY);
        const off_t at = file_size(board, fd);
        EXPECT_EQ(board.write_at(fd, late_body.data(), late_body.size(), at),
                  static_cast<ssize_t>(late_body.size()));
        board.close_file(fd);
        return at;
    }
    /// The board's record at the end of the header file at the path, for a body at offset.
    void board_writes_record(off_t offset) {
        const int fd = board.open_file(base.header_path, O_WRONLY);
        const off_t at = file_size(board, fd);
        const std::string record = record_bytes(
            static_cast<std::uint16_t>(at / header_record_size + 1),
            static_cast<std::uint32_t>(offset), static_cast<std::uint16_t>(late_body.size()));
        EXPECT_EQ(board.write_at(fd, record.data(), record.size(), at), 128);
        board.close_file(fd);
    }
    std::vector<std::string> bodies() {
        std::vector<std::string> found;
        EXPECT_TRUE(count_messages(base, program));
        for_each_header(program, base.header_file, 1, base.message_count,
                        [&](unsigned, const HeaderBytes&, const MessageHeader& header) {
                            std::string body(header.body_length, '\0');
                            read_fully(program, base.text_file, body.data(), body.size(),
                                       header.body_offset);
                            found.push_back(body);
                            return true;
                        });
        return found;
    }
    std::string text_file() { return fs.bytes_at(base.text_path); }
    long waited_ms() {
        const timespec now = program.wall_clock();
        return static_cast<long>((now.tv_sec - 3600) * 1000 + now.tv_nsec / 1000000);
    }
};

TEST(UnrecordedBody, TheRecordThatComesDuringTheWaitGetsItsBodyInTheNewPair) {
    BaseBesideBoard run;
    run.make_base();
    const off_t offset = run.board_writes_body();
    run.waiter.answer = [&](unsigned asked) {
        if (asked == 3) run.board_writes_record(offset);
        return true;
    };
    const CompressOutcome outcome = compress_files(run.base, run.program);
    ASSERT_EQ(outcome.result, CompressResult::compressed) << outcome.failure.reason();
    EXPECT_EQ(outcome.carried_over, 1u);
    EXPECT_EQ(outcome.not_carried, 0u);
    EXPECT_EQ(run.bodies(), (std::vector<std::string>{"One\r", "Two\r", late_body}));
    EXPECT_EQ(run.text_file(), "One\rTwo\r" + late_body);
    EXPECT_EQ(run.waiter.asked, 3u) << "no more waiting once the record came";
    EXPECT_EQ(run.waiter.stopped, 1u) << "the status row given back";
}

// A body whose record does not come is no message yet: it stays out, as the bytes a board
// cut off between its two writes leave always did, and nothing is counted as lost.
TEST(UnrecordedBody, ABodyWithoutItsRecordIsWaitedForOnlyWhileFreshAndThenLeftOut) {
    struct Case {
        const char* what;
        bool fresh;
        bool operator_stops;
        unsigned asked;
        long waited_ms;
    };
    const Case cases[] = {
        {"a body just written: the whole wait", true, false, 1000, 1000},
        {"Esc stops the wait at once", true, true, 1, 1},
        {"bytes left there long ago: no wait", false, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BaseBesideBoard run;
        run.make_base(c.fresh ? "" : late_body);
        if (c.fresh) run.board_writes_body();
        run.waiter.answer = [&](unsigned) { return !c.operator_stops; };
        const CompressOutcome outcome = compress_files(run.base, run.program);
        ASSERT_EQ(outcome.result, CompressResult::compressed) << outcome.failure.reason();
        EXPECT_EQ(outcome.not_carried, 0u);
        EXPECT_EQ(run.bodies(), (std::vector<std::string>{"One\r", "Two\r"}));
        EXPECT_EQ(run.text_file(), "One\rTwo\r");
        EXPECT_EQ(run.waiter.asked, c.asked);
        EXPECT_GE(run.waited_ms(), c.waited_ms);
        EXPECT_LE(run.waited_ms(), c.waited_ms + 5);
    }
}

}  // namespace
