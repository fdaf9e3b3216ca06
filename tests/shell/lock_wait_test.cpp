// Another program holding the message base's lock: the program says so on the status row,
// keeps trying for a few seconds, then gives up with a beep and changes nothing.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "messages/message_list.h"
#include "screen/services.h"
#include "support/program_fixture.h"

namespace {

const std::string waiting = "Another program is using the message base: waiting (Esc gives up)";

/// An ordinary lock on the whole header file, taken through a handle of its own.
class HeldLock {
  public:
    // A separate open gives the lock an owner of its own, distinct from the handles of the program
    // under test.
    explicit HeldLock(const std::string& path) : fd_(open(path.c_str(), O_RDWR)) {
        // Zeroed fields matter here: start 0 with length 0 covers the file to its end however far
        // it grows, and this kind of lock requires a process id of 0.
        struct flock lock {};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        // An open-file-description lock belongs to this open, not to the process. An ordinary
        // process lock would never conflict with the program's own handles, since both live in the
        // test's process. The call does not wait: if the lock is taken, held() is false.
        held_ = fcntl(fd_, F_OFD_SETLK, &lock) == 0;
    }
    // Closing the only handle on this open releases the lock.
    ~HeldLock() { close(fd_); }
    bool held() const { return held_; }

  private:
    int fd_;
    bool held_ = false;
};

struct LockWaitTest : ProgramTest {
    void SetUp() override {
        ProgramTest::SetUp();
        platform.on_time_up = [] {};  // no key while the lock is held
    }
    // Reads what the platform was last given, which can differ from row(): after start-up the
    // wait's text is still found here while row() has the old status again.
    std::string status_seen() const { return platform.row_text(status_row); }
};

TEST_F(LockWaitTest, StartUpShowsTheScreenAndTheWaitThenOpensTheBase) {
    write_base(numbered_messages(3));
    // Taken before start(), so that opening the base is what meets the lock.
    HeldLock other(temp.path("pcplus.hdr"));
    ASSERT_TRUE(other.held());
    start();
    EXPECT_NE(status_seen().find(waiting), std::string::npos) << status_seen();
    EXPECT_NE(platform.row_text(2).find("MESSAGES"), std::string::npos) << "the frame was drawn";
    EXPECT_GE(platform.delayed_ms(), 3000u);
    EXPECT_EQ(platform.beeps(), 1);
    EXPECT_EQ(ctx.base.message_count, 3) << "reading is allowed";
    EXPECT_EQ(row(status_row).find(waiting), std::string::npos) << "the status row is put back";
}

TEST_F(LockWaitTest, MarkAndSaveGiveUpWithABeepAndChangeNothing) {
    write_base(numbered_messages(3));
    start();
    const std::string header = temp.bytes("pcplus.hdr"), text = temp.bytes("pcplus.msg");
    // Taken only after start(), so start-up neither waits nor beeps and both beeps counted below
    // come from the mark.
    HeldLock other(temp.path("pcplus.hdr"));
    ASSERT_TRUE(other.held());
    // The platform adds up its delays over the whole test, so the wait is measured as a
    // difference.
    const unsigned delayed = platform.delayed_ms();
    toggle_mark(list(), MSG_DELETED, 'D', 78);
    EXPECT_GE(platform.delayed_ms() - delayed, 3000u) << "it kept trying";
    EXPECT_EQ(platform.beeps(), 2) << "the wait's and the mark's";

    MessageHeader message;
    FileFailure error;
    EXPECT_FALSE(append_message(ctx.base, message, ctx.grid, platform.now(), error));
    EXPECT_EQ(error.reason(), "another program is using the message base");
    EXPECT_EQ(temp.bytes("pcplus.hdr"), header);
    EXPECT_EQ(temp.bytes("pcplus.msg"), text);
}

}  // namespace

namespace {

TEST_F(LockWaitTest, EscGivesUpAtOnce) {
    write_base(numbered_messages(3));
    start();
    const std::string header = temp.bytes("pcplus.hdr");
    HeldLock other(temp.path("pcplus.hdr"));
    ASSERT_TRUE(other.held());
    // The x comes first to show that another key is swallowed without ending the wait; no key left
    // over means both were read.
    platform.push_keys({'x', key::esc});
    const unsigned delayed = platform.delayed_ms();
    toggle_mark(list(), MSG_DELETED, 'D', 78);
    // Under one second, against the three or more of a wait that runs its course.
    EXPECT_LT(platform.delayed_ms() - delayed, 1000u);
    EXPECT_EQ(platform.keys_left(), 0u);
    EXPECT_EQ(platform.beeps(), 2) << "the wait's and the mark's";
    EXPECT_EQ(temp.bytes("pcplus.hdr"), header);
}

}  // namespace
