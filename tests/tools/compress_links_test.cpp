// The message files as a board sets them up: links to the board's own files elsewhere, files
// owned by the board's user, and paths that name no ordinary file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "msgbase/compress_files.h"
#include "support/program_fixture.h"
#include "tools/compress.h"
#include "tools/compress_internal.h"

namespace {

namespace fs = std::filesystem;

// Each test calls link_base() before start(), so the program opens the base through the links from
// the outset. A Compress must then work on the link's target in another directory, not on the name
// it was given.
struct LinkedBaseTest : ProgramTest {
    fs::path board;  // where the board keeps its files; the base's files link there

    // Needs at least 2 messages, since the second is marked deleted to give the Compress one
    // record to drop: 6 messages leave 5, and 4 leave 3. The files are first written as ordinary
    // ones, then moved, and links take their old names.
    void link_base(int messages) {
        board = dir / "board";
        fs::create_directory(board);
        auto all = numbered_messages(messages);
        all[1].flags = MSG_DELETED;
        write_base(all);
        for (const char* name : {"pcplus.hdr", "pcplus.msg"}) {
            fs::rename(base_dir() / name, board / name);
            fs::create_symlink(board / name, base_dir() / name);
        }
    }
    // Returns the two rows on screen when the program first wants a key after the 'Y', or an empty
    // string if it never does. Tests therefore take "" to mean that the Compress ended with no
    // notice to dismiss.
    std::string notice_of_compress(const CompressFileOps& ops = system_compress_ops()) {
        std::string notice;
        platform.on_keys_exhausted = [&]() -> KeyCode {
            notice = row(10, 7, 68) + row(11, 7, 68);
            platform.on_keys_exhausted = nullptr;
            return ' ';
        };
        platform.push_key('Y');
        compress_messages(ctx, ops);
        return notice;
    }
    // The size is that of the file a link leads to, and the division drops an incomplete last
    // record.
    static std::size_t records_in(const fs::path& path) {
        return fs::file_size(path) / header_record_size;
    }
};

TEST_F(LinkedBaseTest, CompressReplacesTheBoardsFilesAndKeepsTheLinks) {
    link_base(6);
    start();
    EXPECT_EQ(notice_of_compress(), "");
    // A rename onto the link's own name would put an ordinary file in its place and leave the
    // board with its old file.
    for (const char* name : {"pcplus.hdr", "pcplus.msg"}) {
        EXPECT_TRUE(fs::is_symlink(base_dir() / name)) << name;
        EXPECT_EQ(fs::read_symlink(base_dir() / name), board / name);
    }
    EXPECT_EQ(records_in(board / "pcplus.hdr"), 5u);
    // A working copy may be made beside the link or beside its target, so both directories are
    // searched.
    for (const fs::path& where : {base_dir(), board})
        for (const char* copy : {"PCHDR.TMP", "PCMSG.TMP"})
            EXPECT_FALSE(fs::exists(where / copy)) << where / copy;
    // The board's next message lands in the files the program has open.
    const std::string board_sim =
        std::string(PAPYRON_BINARY_DIR) + "/board_sim " + board.string() + " 1 0 > /dev/null";
    ASSERT_EQ(std::system(board_sim.c_str()), 0);
    ASSERT_TRUE(count_messages(ctx.base));
    // The 5 records kept and the 1 just appended make 6.
    EXPECT_EQ(ctx.base.message_count, 6);
}

TEST_F(LinkedBaseTest, FilesOfAnotherUserKeepTheirOwnerGroupAndModeThroughCompress) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to give files to another user";
    link_base(4);
    const uid_t board_user = 65534;  // nobody
    const gid_t board_group = 65534;
    for (const char* name : {"pcplus.hdr", "pcplus.msg"}) {
        ASSERT_EQ(chown((board / name).c_str(), board_user, board_group), 0);
        // Set explicitly, so the umask of the test run has no say in the mode compared below.
        ASSERT_EQ(chmod((board / name).c_str(), 0660), 0);
    }
    start();
    EXPECT_EQ(notice_of_compress(), "");
    for (const char* name : {"pcplus.hdr", "pcplus.msg"}) {
        struct stat status;
        ASSERT_EQ(stat((board / name).c_str(), &status), 0);
        EXPECT_EQ(status.st_uid, board_user) << name;
        EXPECT_EQ(status.st_gid, board_group) << name;
        EXPECT_EQ(status.st_mode & 07777, 0660u) << name;
    }
    // One record fewer than the 4 written proves that the files were really rewritten: untouched
    // files would pass the owner and mode checks too.
    EXPECT_EQ(records_in(board / "pcplus.hdr"), 3u);
}

/// As a user who may not give files away: every change of owner is refused.
struct NoChownOps : CompressFileOps {
    // Fails as the system call does, with -1 and errno, so the refusal can be tested even as root.
    // Other operations stay the real ones.
    int set_owner(int, uid_t, gid_t) const override {
        errno = EPERM;
        return -1;
    }
};

TEST_F(LinkedBaseTest, CompressThatCannotKeepTheOwnerIsRefusedBeforeAnyChange) {
    link_base(4);
    const std::string old_header = temp.bytes("pcplus.hdr"), old_text = temp.bytes("pcplus.msg");
    start();
    const std::string notice = notice_of_compress(NoChownOps{});
    EXPECT_NE(notice.find("Compress failed: the message files belong to user "), std::string::npos)
        << notice;
    EXPECT_EQ(temp.bytes("pcplus.hdr"), old_header);
    EXPECT_EQ(temp.bytes("pcplus.msg"), old_text);
    EXPECT_FALSE(fs::exists(board / "PCHDR.TMP") || fs::exists(board / "PCMSG.TMP"));
}

// A path that leads nowhere or to something that is no ordinary file stops the start with
// the path and what it is, and creates nothing.
TEST_F(LinkedBaseTest, StartRefusesALinkLeadingNowhereAndFilesThatAreNotOrdinary) {
    struct Case {
        const char* what;
        const char* file;
        // Gets the path after the ordinary file there was removed. An ASSERT inside it leaves only
        // the lambda, not the test.
        std::function<void(const fs::path&)> make;
        const char* expected;
    };
    const Case cases[] = {
        {"a link leading nowhere", "pcplus.hdr",
         [](const fs::path& at) { fs::create_symlink(at.parent_path() / "gone" / "x.hdr", at); },
         "it is a link to "},
        {"a link to a device", "pcplus.hdr",
         [](const fs::path& at) { fs::create_symlink("/dev/zero", at); },
         "it is a character device, not an ordinary file"},
        {"a pipe", "pcplus.msg", [](const fs::path& at) { ASSERT_EQ(mkfifo(at.c_str(), 0600), 0); },
         "it is a pipe (FIFO), not an ordinary file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write_base(numbered_messages(2));
        const fs::path at = base_dir() / c.file;
        // Neither a link nor a pipe can be created under a name that is taken.
        fs::remove(at);
        c.make(at);
        std::string error;
        Context fresh{platform};
        EXPECT_FALSE(start_program(fresh, base_dir().c_str(), error));
        EXPECT_NE(error.find(at.string() + ": " + c.expected), std::string::npos) << error;
        EXPECT_FALSE(fs::exists(base_dir() / "gone"));
        close_message_base(fresh.base);
        // Removes the link itself, not what it leads to, so the next round's write_base() cannot
        // write through it to the device.
        fs::remove_all(at);
    }
}

}  // namespace
