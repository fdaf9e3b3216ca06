// Appending runs of stored messages: one write and one flush of each file per run, the
// records numbered from where they landed, and beside a board that appends without a lock,
// every message of both found once with its own text.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "msgbase/base_lock.h"
#include "msgbase/message_base.h"
#include "support/board_hooks.h"
#include "support/board_writer.h"
#include "support/stored_bodies.h"
#include "support/temp_base.h"

namespace {

/// Texts for a run of messages and the run that points at them.
struct MessageRun {
    std::vector<std::string> bodies;
    std::vector<StoredMessage> messages;
    MessageRun(unsigned first, unsigned count) {
        for (unsigned i = 0; i < count; ++i)
            bodies.push_back("RUN MESSAGE " + std::to_string(first + i));
        for (const std::string& body : bodies) {
            MessageHeader header;
            set_header_text(header.to, "ALL");
            set_header_text(header.re, "Imported");
            header.unused = {0xAB, 0xCD};
            messages.push_back(
                {header, {reinterpret_cast<const std::uint8_t*>(body.data()), body.size()}});
        }
    }
};

TEST(AppendRun, AppendsBehindTheBaseNumberedAndPointingAtItsBodies) {
    TempBase temp;
    temp.write_numbered(3);
    temp.open();
    MessageRun run(1, 5);
    FileFailure failure;
    {
        const BaseWriteLock lock(temp.base);
        ASSERT_TRUE(append_stored_run(temp.base, run.messages, failure)) << failure.reason();
    }
    EXPECT_EQ(temp.base.message_count, 8);
    const auto bodies = stored_bodies(temp.base);
    ASSERT_EQ(bodies.size(), 8u);
    for (unsigned i = 0; i < 5; ++i) {
        EXPECT_EQ(bodies[3 + i], run.bodies[i]);
        EXPECT_EQ(run.messages[i].header.number, 4 + i);
    }
    HeaderBytes bytes;
    ASSERT_TRUE(read_header(temp.base, 8, bytes));
    EXPECT_EQ(decode_header(bytes).unused, (std::array<std::uint8_t, 2>{0xAB, 0xCD}));

    // A partial record at the end is gone over, one message at a time.
    close_message_base(temp.base);
    temp.write_file(header_file_name, temp.bytes(header_file_name) + std::string(50, 'x'));
    temp.open();
    MessageRun more(6, 2);
    {
        const BaseWriteLock lock(temp.base);
        ASSERT_TRUE(append_stored_run(temp.base, more.messages, failure)) << failure.reason();
    }
    EXPECT_EQ(stored_bodies(temp.base).back(), more.bodies.back());
    EXPECT_EQ(temp.bytes(header_file_name).size(), 10 * header_record_size);
}

/// The system's calls, counting the looks for holders (a scan of every process each), with
/// a hook as a file goes into append mode: after the look at its size, before the write.
struct CountedLooks : HookedOps {
    mutable int holder_looks = 0;
    int header_fd = -1;
    mutable std::function<void()> at_header_append;
    std::vector<FileHolder> find_holders(const std::vector<HeldFile>& files,
                                         bool lasting) const override {
        ++holder_looks;
        return HookedOps::find_holders(files, lasting);
    }
    int append_mode(int fd, bool on) const override {
        if (on && fd == header_fd && at_header_append) std::exchange(at_header_append, nullptr)();
        return HookedOps::append_mode(fd, on);
    }
};

TEST(AppendRun, ARunRenumberedBehindABoardsRecordWaitsForTheBoardOnce) {
    TempBase temp;
    temp.write_numbered(3);
    temp.open();
    CountedLooks ops;
    // Between the look at the header file's size and the records' append a board adds its
    // message: the run lands one record further on and is numbered again.
    ops.header_fd = temp.base.header_file;
    ops.at_header_append = [&] {
        const BoardHandles board(temp.path(header_file_name), temp.path(text_file_name));
        board_writes(board.header, board.text, "BOARD'S OWN\r");
    };
    MessageRun run(1, 20);
    FileFailure failure;
    {
        const BaseWriteLock lock(temp.base);
        ASSERT_TRUE(append_stored_run(temp.base, run.messages, failure, ops)) << failure.reason();
    }
    EXPECT_EQ(run.messages.front().header.number, 5);
    EXPECT_EQ(stored_bodies(temp.base)[3], "BOARD'S OWN\r");
    EXPECT_EQ(stored_bodies(temp.base).back(), run.bodies.back());
    // One wait before the renumbering and one before the look back, not one a record.
    EXPECT_EQ(ops.holder_looks, 2);
}

TEST(AppendRun, BesideALiveBoardEveryMessageIsThereOnce) {
    TempBase temp;
    temp.write_numbered(10);
    temp.open();
    BoardWriter board(temp.dir(), {.count = 400, .pause_us = 300});
    ASSERT_TRUE(board.started());
    std::vector<std::string> ours;
    unsigned next = 1;
    while (board.running()) {
        MessageRun run(next, 1 + next % 37);
        next += static_cast<unsigned>(run.bodies.size());
        FileFailure failure;
        const BaseWriteLock lock(temp.base);
        ASSERT_TRUE(lock.held());
        ASSERT_TRUE(append_stored_run(temp.base, run.messages, failure)) << failure.reason();
        ours.insert(ours.end(), run.bodies.begin(), run.bodies.end());
    }
    ASSERT_TRUE(board.wait());
    // The board numbers its record from the header file's size before it seeks the end, so a
    // run that lands in between leaves the board's record numbered low: only ours are checked.
    std::map<std::string, int> found;
    ASSERT_TRUE(count_messages(temp.base));
    for (unsigned n = 1; n <= temp.base.message_count; ++n) {
        HeaderBytes bytes;
        ASSERT_TRUE(read_header(temp.base, n, bytes));
        const MessageHeader header = decode_header(bytes);
        std::string body(header.body_length + 1u, '\0');
        read_body(temp.base, header.body_offset, header.body_length,
                  reinterpret_cast<std::uint8_t*>(body.data()));
        body.resize(header.body_length);
        if (body.starts_with("RUN MESSAGE")) {
            EXPECT_EQ(header.number, n) << body;
        }
        ++found[body];
    }
    for (const std::string& body : board.bodies()) EXPECT_EQ(found[body], 1) << body;
    for (const std::string& body : ours) EXPECT_EQ(found[body], 1) << body;
}

}  // namespace
