// Finding the other processes that hold a file open.
#include "msgbase/file_holders.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "support/failing_ops.h"
#include "support/temp_base.h"

namespace {

/// A child running sleep (by the given name: a link to it) with the file open as flags say
/// (the descriptor inherited), ended with the scope.
class HoldingChild {
  public:
    explicit HoldingChild(const std::string& path, int flags = O_RDWR | O_CREAT,
                          const std::string& program = "sleep") {
        const int fd = open(path.c_str(), flags, 0644);
        pid_ = fork();
        if (pid_ == 0) {
            execlp(program.c_str(), program.c_str(), "30", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fd);
        // The child is ours once it runs the program: wait until /proc shows its name.
        const std::string comm = "/proc/" + std::to_string(pid_) + "/comm";
        for (int i = 0; i < 200 && name_of(comm) != program.substr(program.rfind('/') + 1); ++i)
            usleep(10000);
    }
    static std::string name_of(const std::string& comm) {
        std::ifstream in(comm);
        std::string name;
        std::getline(in, name);
        return name;
    }
    ~HoldingChild() {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    pid_t pid() const { return pid_; }

  private:
    pid_t pid_ = -1;
};

TEST(FileHolders, NamesTheProgramTheProcessAndTheFileItHolds) {
    TempBase temp;
    temp.write_numbered(2);
    const std::string header = temp.path(header_file_name), text = temp.path(text_file_name);
    HoldingChild child(text);
    const std::vector<FileHolder> holders = other_holders({header, text});
    ASSERT_EQ(holders.size(), 1u);
    EXPECT_EQ(holders[0].program, "sleep");
    EXPECT_EQ(holders[0].pid, child.pid());
    EXPECT_EQ(holders[0].path, text);
    EXPECT_EQ(lasting_holders(files_at({header, text})).size(), 1u);
}

TEST(FileHolders, NoneForFilesOnlyThisProcessHoldsOrThatDoNotExist) {
    TempBase temp;
    temp.write_numbered(2);
    temp.open();  // this process's own handles do not count
    EXPECT_TRUE(other_holders({temp.base.header_path, temp.base.text_path}).empty());
    EXPECT_TRUE(other_holders({temp.path("missing")}).empty());
}

// A reader never writes into the files, and the system's own programs follow a replaced base
// by themselves: neither holds up a Compress.
TEST(FileHolders, NoneForAReaderOrAProgramOfThisSystem) {
    TempBase temp;
    temp.write_numbered(2);
    const std::string header = temp.path(header_file_name);
    const std::string companion = temp.path("papyron-util");
    std::filesystem::create_symlink("/bin/sleep", companion);
    {
        HoldingChild reader(header, O_RDONLY);
        EXPECT_TRUE(other_holders({header}).empty());
    }
    HoldingChild writer(header, O_RDWR, companion);
    EXPECT_TRUE(other_holders({header}).empty());
}

TEST(FileHolders, AFileThatCannotBeLookedAtCountsAsHeldAndIsToldAsThatFailure) {
    TempBase temp;
    temp.write_numbered(1);
    temp.open();
    const std::string header = temp.base.header_path, text = temp.base.text_path;
    // By path (the refusals before a Compress) and by handle (the waits beside a board).
    const auto by_path = [&](const UnseeableFileOps& ops) {
        return files_at({header, text, temp.path("missing")}, ops);
    };
    const auto by_handle = [&](const UnseeableFileOps& ops) {
        return open_files({temp.base.header_file, temp.base.text_file}, {header, text}, ops);
    };
    for (const auto& look :
         {std::function<std::vector<HeldFile>(const UnseeableFileOps&)>(by_path),
          std::function<std::vector<HeldFile>(const UnseeableFileOps&)>(by_handle)}) {
        UnseeableFileOps ops;
        ops.path = text;
        ops.fd = temp.base.text_file;
        ops.failing_looks = 1;  // a look that fails once is taken again
        EXPECT_TRUE(other_holders(look(ops)).empty());
        ops.failing_looks = -1;
        const std::vector<HeldFile> files = look(ops);
        ASSERT_EQ(files.size(), 2u) << "the missing file is left out";
        EXPECT_EQ(files[1].error, EIO);
        std::vector<FileHolder> holders = other_holders(files);
        ASSERT_EQ(holders.size(), 1u);
        EXPECT_EQ(holders[0].path, text);
        EXPECT_EQ(holders[0].error, EIO);
        const FileFailure failure = held_open_failure(holders, FileStep::copying);
        EXPECT_EQ(failure.error, EIO);
        EXPECT_EQ(failure.path, text);
        EXPECT_TRUE(holders.empty()) << "no program is known to hold it";
    }
}

}  // namespace
