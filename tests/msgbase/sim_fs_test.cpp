// The file system in memory answers as the system does where the file protocol relies on it:
// an inode outlives its name while open, a rename replaces what the target named, append
// mode writes at the end, locks belong to open file descriptions, holders are other
// processes' writers.
#include "support/sim_fs.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <cerrno>

namespace {

// Checks the in-memory file system through the calls a process would make, comparing results and
// errno. One SimFs holds the files, and each SimProcess built on it has handles of its own, so a
// test can set a program, a board and a reader against each other on the same file. Files are put
// in place with add_file, and bytes_at and names look at the outcome without going through a
// handle.
ssize_t write_text(const SimProcess& process, int fd, const std::string& text, off_t at) {
    return process.write_at(fd, text.data(), text.size(), at);
}

// Reads from the start, at most 64 bytes. A failed read gives a text of its own, so it can't pass
// for an empty file.
std::string read_text(const SimProcess& process, int fd) {
    char buffer[64] = {};
    const ssize_t got = process.read_at(fd, buffer, sizeof buffer, 0);
    return got < 0 ? "(failed)" : std::string(buffer, static_cast<std::size_t>(got));
}

TEST(SimFs, ARenamedOverFileLivesOnForItsOpenHandlesOnly) {
    SimFs fs;
    fs.add_file("/d/old", "old bytes");
    fs.add_file("/d/new", "new bytes");
    SimProcess program(fs, "papyron");
    // Opened before the rename, so the handle is tied to the inode and not to the name.
    const int old_fd = program.open_file("/d/old", O_RDWR);
    ASSERT_EQ(program.rename_file("/d/new", "/d/old"), 0);
    EXPECT_EQ(read_text(program, old_fd), "old bytes") << "the handle keeps the replaced inode";
    EXPECT_EQ(fs.bytes_at("/d/old"), "new bytes");
    EXPECT_EQ(fs.names(), (std::vector<std::string>{"/d", "/d/old"}));
    struct stat status;
    ASSERT_EQ(program.status(old_fd, status), 0);
    // No name leads to the replaced inode any more; just the handle keeps it alive.
    EXPECT_EQ(status.st_nlink, 0u);
    ASSERT_EQ(program.remove_file("/d/old"), 0);
    EXPECT_EQ(program.open_file("/d/old", O_RDONLY), -1);
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(program.close_file(old_fd), 0);
    EXPECT_EQ(program.close_file(old_fd), -1) << "closed once";
}

TEST(SimFs, AppendModeWritesAtTheEndWhateverThePositionGiven) {
    SimFs fs;
    fs.add_file("/f", "abc");
    SimProcess program(fs, "papyron"), board(fs, "board");
    const int ours = program.open_file("/f", O_RDWR), theirs = board.open_file("/f", O_WRONLY);
    ASSERT_EQ(program.append_mode(ours, true), 0);
    EXPECT_EQ(write_text(board, theirs, "XY", 3), 2);
    // Position 0 is ignored: the bytes land at 5, behind the board's "XY". Honouring it would give
    // "decXY".
    EXPECT_EQ(write_text(program, ours, "de", 0), 2);
    EXPECT_EQ(fs.bytes_at("/f"), "abcXYde");
    // The board's handle number must not be open in the program either, or this empty read would
    // succeed.
    EXPECT_EQ(program.read_at(theirs, nullptr, 0, 0), -1) << "another process's handle";
    EXPECT_EQ(board.read_at(theirs, nullptr, 1, 0), -1) << "opened for writing only";
}

TEST(SimFs, LocksBelongToOpenFileDescriptionsAndHoldersAreOtherWriters) {
    SimFs fs;
    fs.add_file("/f", "");
    SimProcess program(fs, "papyron"), board(fs, "board"), reader(fs, "reader");
    // Two opens make two descriptions, so their locks conflict even inside one process.
    const int first = program.open_file("/f", O_RDWR), second = program.open_file("/f", O_RDWR);
    EXPECT_EQ(program.lock_whole(first, false), 0);
    EXPECT_EQ(program.lock_whole(second, false), -1);
    EXPECT_EQ(errno, EAGAIN);
    program.close_file(first);
    EXPECT_EQ(program.lock_whole(second, false), 0) << "let go of when its handle closed";

    struct stat status;
    program.path_status("/f", status);
    const std::vector<HeldFile> files = {{status.st_dev, status.st_ino, "/f", 0}};
    // The second handle is still open for writing here, so the empty list is down to whose handle
    // it is.
    EXPECT_TRUE(program.find_holders(files, true).empty()) << "its own handles are no holders";
    reader.open_file("/f", O_RDONLY);
    EXPECT_TRUE(program.find_holders(files, true).empty()) << "nor is a reader";
    const int board_fd = board.open_file("/f", O_WRONLY);
    // The reader's handle is still open too, yet the board must be the one holder found.
    const std::vector<FileHolder> holders = program.find_holders(files, true);
    ASSERT_EQ(holders.size(), 1u);
    EXPECT_EQ(holders[0].program, "board");
    board.close_file(board_fd);
    EXPECT_TRUE(program.find_holders(files, true).empty());
}

TEST(SimFs, DirectoriesAreListedMadeRenamedAndRemovedWhenEmpty) {
    SimFs fs;
    fs.add_file("/d/pcplus.hdr", "");
    SimProcess program(fs, "papyron");
    // Makes the missing parent "/d/b" as well, which the rename below needs.
    ASSERT_EQ(program.make_directories("/d/b/.x.partial"), 0);
    ASSERT_GE(program.create_new("/d/b/.x.partial/f"), 0);
    EXPECT_EQ(program.create_new("/d/b/.x.partial/f"), -1);
    EXPECT_EQ(errno, EEXIST);
    ASSERT_EQ(program.rename_file("/d/b/.x.partial", "/d/b/x"), 0);
    std::vector<std::string> names;
    // The file moved along with its renamed directory, and a trailing slash in the path is
    // accepted.
    ASSERT_EQ(program.list_directory("/d/b/x/", names), 0);
    EXPECT_EQ(names, std::vector<std::string>{"f"});
    EXPECT_EQ(program.remove_directory("/d/b/x"), -1);
    EXPECT_EQ(errno, ENOTEMPTY);
    ASSERT_EQ(program.list_directory("/d", names), 0);
    // Lists direct children in sorted order, directories included. The "f" of the earlier call is
    // gone, so names is replaced and not added to.
    EXPECT_EQ(names, (std::vector<std::string>{"b", "pcplus.hdr"}));
}

}  // namespace
