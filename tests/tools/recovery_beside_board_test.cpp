// Start-up after a Compress was cut off, with a board appending before the start: every
// message comes back and the operator can work; a copy that belongs to nothing is named and
// never locks the operator out.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>

#include "messages/message_list.h"
#include "msgbase/base_lock.h"
#include "msgbase/compress_files.h"
#include "support/failing_ops.h"
#include "support/program_fixture.h"
#include "support/stored_bodies.h"
#include "tools/compress.h"

namespace {

namespace fs = std::filesystem;

/// The second rename of a Compress never happens, as when the program is killed there.
struct KilledBetweenTheRenames : CompressFileOps {
    mutable int renames = 0;
    int rename_file(const std::string& from, const std::string& to) const override {
        if (++renames == 2) return errno = EIO, -1;
        return CompressFileOps::rename_file(from, to);
    }
};

struct RecoveryBesideBoardTest : ProgramTest {
    void board_appends(int count) {
        const std::string command = std::string(PAPYRON_BINARY_DIR) + "/board_sim " +
                                    base_dir().string() + " " + std::to_string(count) +
                                    " 0 > /dev/null";
        ASSERT_EQ(std::system(command.c_str()), 0);
    }
    /// count messages, the second marked, a Compress of them killed between its renames, and
    /// then two of the board's appends to the files at the paths: the new text file and the
    /// old header file.
    void cut_off_between_the_renames(int count) {
        auto messages = numbered_messages(count);
        messages[1].flags = MSG_DELETED;
        write_base(messages);
        start();
        ASSERT_EQ(compress_files(ctx.base, KilledBetweenTheRenames{}).result,
                  CompressResult::unfinished);
        board_appends(2);
    }
    std::vector<std::string> bodies() { return stored_bodies(ctx.base); }
    /// The notice start-up shows, if any (rows 10 to 12), answered with a key.
    std::string start_reading_notice() {
        std::string notice;
        platform.on_keys_exhausted = [&]() -> KeyCode {
            notice = row(10, 7, 68) + "|" + row(11, 7, 68) + "|" + row(12, 7, 68);
            platform.on_keys_exhausted = nullptr;
            return ' ';
        };
        start();
        platform.on_keys_exhausted = nullptr;
        return notice;
    }
    bool saves(const std::string& text) {
        MessageHeader header;
        set_header_text(header.to, "ALL");
        TextGrid grid;
        std::copy(text.begin(), text.end(), grid.data());
        FileFailure failure;
        return append_message(ctx.base, header, grid, platform.now(), failure);
    }
};

TEST_F(RecoveryBesideBoardTest, AKillBetweenTheRenamesAndABoardsAppendsLoseNothing) {
    cut_off_between_the_renames(4);
    close_message_base(ctx.base);
    EXPECT_EQ(start_reading_notice(), "");
    EXPECT_EQ(bodies(), (std::vector<std::string>{"Body of message 1.", "Body of message 3.",
                                                  "Body of message 4.", "BOARD 1\rfrom a caller",
                                                  "BOARD 2\rfrom a caller"}));
    EXPECT_FALSE(fs::exists(base_dir() / "PCHDR.TMP"));
    // The operator works as ever: mark, save, compress.
    toggle_mark(list(), MSG_DELETED, 'D', 78);
    EXPECT_EQ(platform.beeps(), 0);
    EXPECT_TRUE(saves("after the recovery"));
    ASSERT_EQ(compress_files(ctx.base).result, CompressResult::compressed);
    EXPECT_EQ(bodies(), (std::vector<std::string>{"Body of message 3.", "Body of message 4.",
                                                  "BOARD 1\rfrom a caller",
                                                  "BOARD 2\rfrom a caller", "after the recovery"}));
}

TEST_F(RecoveryBesideBoardTest, ALoneTextCopyIsRemovedAtStart) {
    write_base(numbered_messages(2));
    temp.write_file("PCMSG.TMP", "a Compress stopped before its header copy");
    EXPECT_EQ(start_reading_notice(), "");
    EXPECT_FALSE(fs::exists(base_dir() / "PCMSG.TMP"));
    EXPECT_TRUE(saves("works"));
}

TEST_F(RecoveryBesideBoardTest, AHeaderCopyThatFitsNothingIsNamedAndNeverLocksTheOperatorOut) {
    write_base(numbered_messages(3));
    temp.write_file("PCHDR.TMP", std::string(200, 'z'));
    const std::string notice = start_reading_notice();
    EXPECT_EQ(notice.find("  PCHDR.TMP, left by a Compress that stopped, does not match"), 0u)
        << notice;
    EXPECT_NE(notice.find("pcplus.msg. Nothing was changed; Save and marks work as usual."),
              std::string::npos)
        << notice;
    EXPECT_NE(notice.find("Compress waits until PCHDR.TMP is moved away."), std::string::npos);
    EXPECT_TRUE(saves("saved beside the stray copy"));
    toggle_mark(list(), MSG_DELETED, 'D', 78);
    EXPECT_EQ(platform.beeps(), 0);
    const CompressOutcome refused = compress_files(ctx.base);
    EXPECT_EQ(refused.result, CompressResult::unchanged);
    EXPECT_EQ(refused.failure.refusal, FileRefusal::stray_header_copy);
    EXPECT_EQ(temp.bytes("PCHDR.TMP"), std::string(200, 'z'));
    fs::remove(base_dir() / "PCHDR.TMP");
    EXPECT_EQ(compress_files(ctx.base).result, CompressResult::compressed);
    EXPECT_EQ(ctx.base.message_count, 3);
}

// Each file call of the start-up's recovery made to fail in turn, with a board's records
// to add to the header copy: the job is finished, or the copy stays, every write refused,
// and the next start finishes it. No message is lost either way.
TEST_F(RecoveryBesideBoardTest, EveryFailingCallOfTheRecoveryLeavesAJobTheNextStartFinishes) {
    cut_off_between_the_renames(3);
    const std::vector<std::string> names = {"pcplus.hdr", "pcplus.msg", "PCHDR.TMP"};
    std::vector<std::string> cut_off;
    for (const std::string& name : names) cut_off.push_back(temp.bytes(name));
    const std::vector<std::string> all = {"Body of message 1.", "Body of message 3.",
                                          "BOARD 1\rfrom a caller", "BOARD 2\rfrom a caller"};
    int not_finished = 0;
    for (int n = 1;; ++n) {
        SCOPED_TRACE("failing call " + std::to_string(n));
        for (std::size_t i = 0; i < names.size(); ++i) temp.write_file(names[i], cut_off[i]);
        FailingOps ops;
        ops.fail_at = n;
        const RecoveryAction action = recover_interrupted_compress(ctx.base, ops);
        if (action == RecoveryAction::not_finished) {
            ++not_finished;
            EXPECT_TRUE(fs::exists(base_dir() / "PCHDR.TMP"));
            FileFailure error;
            ASSERT_TRUE(open_message_base(ctx.base, error)) << error.reason();
            EXPECT_TRUE(BaseWriteLock(ctx.base).compress_unfinished()) << "no write comes in";
            close_message_base(ctx.base);
        } else {
            EXPECT_EQ(action, RecoveryAction::completed);
        }
        start();
        EXPECT_FALSE(fs::exists(base_dir() / "PCHDR.TMP"));
        EXPECT_EQ(bodies(), all);
        close_message_base(ctx.base);
        if (!ops.fired()) break;
    }
    // The text file's look, the copy's opening, size and reads, the old header file's, the
    // additions to the copy and their flush, the rename.
    EXPECT_GT(not_finished, 8);
}

}  // namespace
