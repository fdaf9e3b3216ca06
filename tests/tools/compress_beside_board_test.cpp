// Compress while a board appends without the lock: what it appends during the copy, and
// after the renames into the old files it still has open, ends up in the new pair (again,
// where the board wrote over it there); a board that keeps the files open is refused; a base
// whose kept bodies would pass 2 GB is refused.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <utility>

#include "msgbase/compress_files.h"
#include "screen/services.h"
#include "support/board_hooks.h"
#include "support/board_writer.h"
#include "support/failing_ops.h"
#include "support/program_fixture.h"
#include "support/stored_bodies.h"
#include "tools/compress.h"
#include "tools/compress_internal.h"

namespace {

namespace fs = std::filesystem;

struct CompressBesideBoardTest : ProgramTest {
    std::vector<std::string> bodies() { return stored_bodies(ctx.base); }
    void start_with_one_deleted(int count) {
        auto messages = numbered_messages(count);
        messages[0].flags = MSG_DELETED;
        write_base(messages);
        start();
    }
    void carry_written_over(bool body_in_new_text);
    std::string notice_of(const CompressFileOps& ops = system_compress_ops()) {
        std::string notice;
        platform.on_keys_exhausted = [&]() -> KeyCode {
            notice =
                row(10, 7, 68) + "|" + row(11, 7, 68) + "|" + row(12, 7, 68) + "|" + row(13, 7, 68);
            platform.on_keys_exhausted = nullptr;
            return ' ';
        };
        platform.push_key('Y');
        compress_messages(ctx, ops);
        return notice;
    }
};

TEST_F(CompressBesideBoardTest, WhatTheBoardAppendsDuringTheCopyIsCopiedToo) {
    start_with_one_deleted(3);
    HookedOps ops;
    ops.hook_sync = 2;  // the directory's flush is the first, then the text copy's
    ops.at_sync = [&] {
        BoardHandles board(ctx.base.header_path, ctx.base.text_path);
        board_writes(board.header, board.text, "during the copy");
    };
    const CompressOutcome outcome = compress_files(ctx.base, ops);
    ASSERT_EQ(outcome.result, CompressResult::compressed) << outcome.failure.reason();
    EXPECT_EQ(bodies(), (std::vector<std::string>{"Body of message 2.", "Body of message 3.",
                                                  "during the copy"}));
}

TEST_F(CompressBesideBoardTest, ARecordWrittenBeforeItsBodyWaitsForTheBody) {
    start_with_one_deleted(3);
    const std::string body = "record first";
    HookedOps ops;
    ops.hook_sync = 2;
    ops.at_sync = [&] {
        BoardHandles board(ctx.base.header_path, ctx.base.text_path);
        MessageHeader header;
        header.body_offset = static_cast<std::uint32_t>(lseek(board.text, 0, SEEK_END));
        header.body_length = static_cast<std::uint16_t>(body.size());
        const HeaderBytes record = encode_header(header);
        ASSERT_EQ(pwrite(board.header, record.data(), 128, lseek(board.header, 0, SEEK_END)), 128);
        ops.at_pause = [&, at = header.body_offset] {
            BoardHandles later(ctx.base.header_path, ctx.base.text_path);
            ASSERT_EQ(pwrite(later.text, body.data(), body.size(), at),
                      static_cast<ssize_t>(body.size()));
        };
    };
    ASSERT_EQ(compress_files(ctx.base, ops).result, CompressResult::compressed);
    EXPECT_EQ(bodies().back(), body);
}

// A board that opened the old files before the renames writes into them after: the message
// is carried into the new pair, whichever of the two text files took its body.
TEST_F(CompressBesideBoardTest, LateArrivalsInTheOldFilesAreCarriedOver) {
    start_with_one_deleted(3);
    std::unique_ptr<BoardHandles> old_files;
    HookedOps ops;
    ops.after_rename = [&](int rename) {
        if (rename == 1) {
            // The text file has just been replaced: one message wholly into the old files,
            // one whose body goes to the new text file and whose record to the old header.
            board_writes(old_files->header, old_files->text, "into the old pair");
            const int new_text = open(ctx.base.text_path.c_str(), O_WRONLY);
            board_writes(old_files->header, new_text, "split across the renames");
            close(new_text);
        }
        if (rename == 2) board_writes(old_files->header, old_files->text, "after both renames");
    };
    old_files = std::make_unique<BoardHandles>(ctx.base.header_path, ctx.base.text_path);
    const CompressOutcome outcome = compress_files(ctx.base, ops);
    ASSERT_EQ(outcome.result, CompressResult::compressed) << outcome.failure.reason();
    EXPECT_EQ(outcome.carried_over, 3u);
    EXPECT_EQ(bodies(), (std::vector<std::string>{"Body of message 2.", "Body of message 3.",
                                                  "into the old pair", "split across the renames",
                                                  "after both renames"}));
}

// A board that sought the new header file's end before a late arrival was carried there, and
// was held up until after the append had looked back at its record, writes over it: the
// carried message is appended again once the board has let go of the files, a record alone
// for a body still whole (the body written twice would leave one copy to no message).
void CompressBesideBoardTest::carry_written_over(bool body_in_new_text) {
    start_with_one_deleted(3);
    std::unique_ptr<BoardHandles> old_files, new_files;
    off_t sought = -1;
    HookedOps ops;
    ops.after_rename = [&](int rename) {
        if (rename == 1 && body_in_new_text) {
            const int new_text = open(ctx.base.text_path.c_str(), O_WRONLY);
            board_writes(old_files->header, new_text, "after both renames");
            close(new_text);
        }
        if (rename != 2) return;
        if (!body_in_new_text)
            board_writes(old_files->header, old_files->text, "after both renames");
        new_files = std::make_unique<BoardHandles>(ctx.base.header_path, ctx.base.text_path);
        sought = lseek(new_files->header, 0, SEEK_END);
    };
    ops.at_holder_look = [&] {  // the carried record has gone in where the board sought
        board_writes(new_files->header, new_files->text, "sought before the carry", sought);
    };
    old_files = std::make_unique<BoardHandles>(ctx.base.header_path, ctx.base.text_path);
    const CompressOutcome outcome = compress_files(ctx.base, ops);
    ASSERT_EQ(outcome.result, CompressResult::compressed) << outcome.failure.reason();
    EXPECT_EQ(bodies(),
              (std::vector<std::string>{"Body of message 2.", "Body of message 3.",
                                        "sought before the carry", "after both renames"}));
    EXPECT_EQ(unreferenced_bytes(ctx.base), 0u);
}

TEST_F(CompressBesideBoardTest, ACarriedRecordThatABoardWritesOverIsAppendedAgain) {
    carry_written_over(false);
}

TEST_F(CompressBesideBoardTest, ACarriedRecordForABoardsBodyInTheNewTextFileIsAppendedAgain) {
    carry_written_over(true);
}

// A board that opened the new text file but the old header file writes while the carrying
// goes on: its body lies behind a carried one, where the carrying began before it came.
TEST_F(CompressBesideBoardTest, ABodyWrittenIntoTheNewTextFileDuringTheCarryingIsFound) {
    start_with_one_deleted(3);
    std::unique_ptr<BoardHandles> old_files;
    HookedOps ops;
    ops.after_rename = [&](int rename) {
        if (rename == 2) board_writes(old_files->header, old_files->text, "after both renames");
    };
    ops.at_holder_look = [&] {  // the first message has been carried
        const int new_text = open(ctx.base.text_path.c_str(), O_WRONLY);
        board_writes(old_files->header, new_text, "new text, old header, while carrying");
        close(new_text);
    };
    old_files = std::make_unique<BoardHandles>(ctx.base.header_path, ctx.base.text_path);
    const CompressOutcome outcome = compress_files(ctx.base, ops);
    ASSERT_EQ(outcome.result, CompressResult::compressed) << outcome.failure.reason();
    EXPECT_EQ(bodies(), (std::vector<std::string>{"Body of message 2.", "Body of message 3.",
                                                  "after both renames",
                                                  "new text, old header, while carrying"}));
}

// A board that opened the old text file before the first rename and the header file after
// the second: its record in the new header file points into the old text file's growth,
// where the new text file holds other bytes or none. The body is moved to the new pair.
TEST_F(CompressBesideBoardTest, ARecordInTheNewHeaderFileWithItsBodyInTheOldTextFileGetsItsBody) {
    start_with_one_deleted(3);
    std::unique_ptr<BoardHandles> old_files;
    HookedOps ops;
    ops.after_rename = [&](int rename) {
        if (rename != 2) return;
        const int new_header = open(ctx.base.header_path.c_str(), O_WRONLY);
        board_writes(new_header, old_files->text, "old text, new header");
        close(new_header);
    };
    old_files = std::make_unique<BoardHandles>(ctx.base.header_path, ctx.base.text_path);
    const CompressOutcome outcome = compress_files(ctx.base, ops);
    ASSERT_EQ(outcome.result, CompressResult::compressed) << outcome.failure.reason();
    EXPECT_EQ(outcome.carried_over, 1u);
    EXPECT_EQ(bodies(), (std::vector<std::string>{"Body of message 2.", "Body of message 3.",
                                                  "old text, new header"}));
}

// A board that opened the new text file and the old header file seeks the text file's end,
// is held up while a late arrival is carried there, then writes its body over the carried
// one and its record into the old header file: its body is where the record says, in the new
// text file (not the old file's bytes at that offset, nor none), and the carried message is
// written again.
TEST_F(CompressBesideBoardTest, ABodyWrittenOverACarriedOneIsTakenFromTheNewTextFile) {
    start_with_one_deleted(3);
    std::unique_ptr<BoardHandles> old_files;
    int new_text = -1;
    off_t sought = -1;
    HookedOps ops;
    ops.after_rename = [&](int rename) {
        if (rename != 1) return;
        new_text = open(ctx.base.text_path.c_str(), O_WRONLY);
        sought = lseek(new_text, 0, SEEK_END);
        board_writes(old_files->header, old_files->text, "carried first, a longer text");
    };
    ops.at_holder_look = [&] {  // the first message has been carried to where the board sought
        const std::string body = "held up";
        ASSERT_EQ(pwrite(new_text, body.data(), body.size(), sought),
                  static_cast<ssize_t>(body.size()));
        MessageHeader header;
        const off_t record_at = lseek(old_files->header, 0, SEEK_END);
        header.number = static_cast<std::uint16_t>(record_at / 128 + 1);
        header.body_offset = static_cast<std::uint32_t>(sought);
        header.body_length = static_cast<std::uint16_t>(body.size());
        const HeaderBytes record = encode_header(header);
        ASSERT_EQ(write(old_files->header, record.data(), record.size()), 128);
    };
    old_files = std::make_unique<BoardHandles>(ctx.base.header_path, ctx.base.text_path);
    const CompressOutcome outcome = compress_files(ctx.base, ops);
    close(new_text);
    ASSERT_EQ(outcome.result, CompressResult::compressed) << outcome.failure.reason();
    EXPECT_EQ(bodies(), (std::vector<std::string>{"Body of message 2.", "Body of message 3.",
                                                  "carried first, a longer text", "held up"}));
}

// A program that opens the old header file for writing during the copy, and keeps it open:
// while the Compress waits for it to close the file, the status row names it and Esc stops
// the waiting.
TEST_F(CompressBesideBoardTest, WhileItWaitsForAWriterTheStatusRowNamesItAndEscStopsTheWait) {
    start_with_one_deleted(3);
    pid_t writer = -1;
    HookedOps ops;
    ops.after_rename = [&](int rename) {
        if (rename != 1) return;
        const int old_header = open(ctx.base.header_path.c_str(), O_WRONLY);
        writer = fork();
        if (writer == 0) {
            execlp("sleep", "sleep", "30", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(old_header);
        const std::string comm = "/proc/" + std::to_string(writer) + "/comm";
        for (int i = 0; i < 200; ++i) {
            std::ifstream in(comm);
            std::string name;
            if (std::getline(in, name) && name == "sleep") break;
            usleep(10000);
        }
    };
    std::string status;
    int looks = 0;
    platform.on_time_up = [&] {
        if (++looks < 5) return;
        status = row(status_row);
        platform.push_key(key::esc);
    };
    platform.push_key('Y');
    platform.on_keys_exhausted = [] { return KeyCode{' '}; };
    compress_messages(ctx, ops);
    kill(writer, SIGKILL);
    waitpid(writer, nullptr, 0);
    EXPECT_NE(status.find("Waiting for sleep (process " + std::to_string(writer) +
                          ") to close the files: Esc stops"),
              std::string::npos)
        << status;
    EXPECT_LT(looks, 10);  // stopped at the Esc, not after its second of waiting
    EXPECT_EQ(row(status_row).find("Waiting"), std::string::npos);
    EXPECT_EQ(bodies(), (std::vector<std::string>{"Body of message 2.", "Body of message 3."}));
}

TEST_F(CompressBesideBoardTest, ABoardKeepingTheFilesOpenIsNamedAndNothingChanges) {
    start_with_one_deleted(3);
    BoardWriter board(temp.dir(), {.count = 100, .pause_us = 50000, .keep_open = true});
    ASSERT_TRUE(board.started());
    while (board.appended() == 0) usleep(1000);
    const std::string notice = notice_of();
    const std::string pid = std::to_string(board.pid());
    EXPECT_EQ(notice.find("  Compress refused: board_sim (process " + pid + ")  "), 0u) << notice;
    EXPECT_NE(notice.find("|  has pcplus."), std::string::npos) << notice;
    EXPECT_NE(notice.find(" open, and a Compress would cut it off."), std::string::npos) << notice;
    EXPECT_NE(notice.find("|  Close it first. The message base is unchanged."), std::string::npos)
        << notice;
    EXPECT_FALSE(fs::exists(base_dir() / "PCHDR.TMP") || fs::exists(base_dir() / "PCMSG.TMP"));
    board.stop();
    ASSERT_TRUE(count_messages(ctx.base));
    std::vector<std::string> expected = {"Body of message 1.", "Body of message 2.",
                                         "Body of message 3."};
    for (const std::string& body : board.bodies()) expected.push_back(body);
    // A kill between the board's body and its record leaves at most one body unreferenced.
    EXPECT_EQ(bodies(), expected);
}

/// The rows a notice may take, as one text.
std::string notice_rows(ProgramTest& test) {
    std::string rows;
    for (int r = 9; r <= 16; ++r) rows += test.row(r, 7, 66) + "|";
    return rows;
}

std::string file_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// A board's message written into the old files between the renames, with each file call
// after the second rename failing in turn: where it could not be carried into the new pair
// (the new pair not even opened, too), the Compress says so and where the old files that hold
// it are kept. Never a plain success, nor a plain "could not finish", with the message gone.
TEST_F(CompressBesideBoardTest, AMessageThatCouldNotBeCarriedIsToldOfAndKept) {
    const std::string late = "between the renames";
    int before_second = 0;  // the calls before the second rename, from a run where none fails
    int kept_runs = 0, unopened_runs = 0;
    for (int n = 0;; ++n) {
        SCOPED_TRACE("failing call " + std::to_string(before_second + n));
        // What an unfinished run left is no part of the next.
        for (const char* copy : {"PCHDR.TMP", "PCMSG.TMP"}) fs::remove(base_dir() / copy);
        start_with_one_deleted(3);
        auto old_files = std::make_unique<BoardHandles>(ctx.base.header_path, ctx.base.text_path);
        FailingOps ops;
        ops.fail_at = n == 0 ? 0 : before_second + n;
        int renames = 0;
        ops.before_rename = [&] {
            if (++renames != 2) return;
            board_writes(old_files->header, old_files->text, late);
            if (n == 0) before_second = ops.calls;
        };
        std::string notice;
        platform.on_keys_exhausted = [&]() -> KeyCode {
            notice += notice_rows(*this);
            return ' ';
        };
        platform.push_key('Y');
        compress_messages(ctx, ops);
        platform.on_keys_exhausted = nullptr;
        old_files.reset();
        if (n > 0 && !ops.fired()) break;
        const fs::path kept = base_dir() / "pcplus-not-carried";
        if (ctx.base.header_file < 0 && fs::exists(base_dir() / "PCHDR.TMP"))
            continue;  // the second rename not made: start-up finishes the job
        if (ctx.base.header_file < 0) {
            // The new pair in place but not opened (or its directory not flushed): nothing
            // carried, the message kept.
            ++unopened_runs;
            EXPECT_NE(notice.find("Compress could not finish"), std::string::npos) << notice;
            EXPECT_NE(notice.find("1 board message written meanwhile could"), std::string::npos)
                << notice;
            EXPECT_NE(file_text(kept / "pcplus.msg").find(late), std::string::npos);
            fs::remove_all(kept);
            continue;
        }
        const std::vector<std::string> now = bodies();
        close_message_base(ctx.base);
        ctx.list = {};
        if (std::find(now.begin(), now.end(), late) != now.end()) continue;
        ++kept_runs;
        EXPECT_NE(notice.find("Compress done, but 1 board message written meanwhile could"),
                  std::string::npos)
            << notice;
        EXPECT_NE(notice.find("pcplus-not-carried"), std::string::npos) << notice;
        EXPECT_NE(file_text(kept / "pcplus.msg").find(late), std::string::npos);
        fs::remove_all(kept);
    }
    EXPECT_GT(kept_runs, 0);
    EXPECT_GT(unopened_runs, 0);
}

// The old header file stops answering after the renames: what a board may have written into
// it is counted as not carried, and the old pair cannot be kept either. The words say the
// message is lost, and nothing half-made is left beside the base.
TEST_F(CompressBesideBoardTest, AnOldPairThatCannotBeKeptIsToldOfAsLost) {
    start_with_one_deleted(3);
    struct UnseenAfterRenames : CompressFileOps {
        int old_header = -1;
        mutable int renames = 0;
        int status(int fd, struct stat& status) const override {
            if (renames >= 2 && fd == old_header) return errno = EIO, -1;
            return CompressFileOps::status(fd, status);
        }
        int rename_file(const std::string& from, const std::string& to) const override {
            ++renames;
            return CompressFileOps::rename_file(from, to);
        }
    } ops;
    ops.old_header = ctx.base.header_file;
    // A file that cannot be looked at counts as held: the status row says whom it waits for.
    platform.on_keys_exhausted = [] { return KeyCode{' '}; };
    const CompressOutcome outcome = compress_files(ctx.base, ops);
    ASSERT_EQ(outcome.result, CompressResult::compressed) << outcome.failure.reason();
    EXPECT_EQ(outcome.not_carried, 1u);
    EXPECT_TRUE(outcome.old_pair_kept.path.empty());
    EXPECT_EQ(not_carried_words(outcome.not_carried, outcome.old_pair_kept),
              "1 board message written meanwhile could not be carried into the new files; the "
              "old files that hold it could not be kept (the disk reported an error), so it is "
              "lost");
    for (const auto& entry : fs::directory_iterator(base_dir()))
        EXPECT_EQ(entry.path().filename().string().find("not-carried"), std::string::npos);
}

// 32,769 records that share one 65,535-byte body: copied apart they would make a text file
// past 2 GB, which the format's 31-bit offsets cannot address.
TEST_F(CompressBesideBoardTest, ACopyThatWouldPassTwoGigabytesIsRefusedBeforeWriting) {
    const unsigned records = 32769;
    MessageHeader shared;
    shared.body_length = 65535;
    std::string headers;
    for (unsigned n = 1; n <= records; ++n) {
        shared.number = static_cast<std::uint16_t>(n);
        const HeaderBytes record = encode_header(shared);
        headers.append(record.begin(), record.end());
    }
    temp.write_file(header_file_name, headers);
    temp.write_file(text_file_name, std::string(65535, 'x'));
    start();
    const std::string notice = notice_of();
    EXPECT_NE(notice.find("Compress failed: the message text file would pass 2 GB."),
              std::string::npos)
        << notice;
    EXPECT_EQ(temp.bytes(header_file_name), headers);
    EXPECT_FALSE(fs::exists(base_dir() / "PCHDR.TMP") || fs::exists(base_dir() / "PCMSG.TMP"));
}

}  // namespace
