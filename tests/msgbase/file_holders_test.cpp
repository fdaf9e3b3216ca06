// Finding the other processes that hold a file open.
#include "msgbase/file_holders.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/temp_base.h"

namespace {

/// A child running sleep with the file open (the descriptor inherited), ended with the scope.
class HoldingChild {
  public:
    explicit HoldingChild(const std::string& path) {
        const int fd = open(path.c_str(), O_RDWR | O_CREAT, 0644);
        pid_ = fork();
        if (pid_ == 0) {
            execlp("sleep", "sleep", "30", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fd);
        // The child is ours once it runs sleep: wait until /proc shows that program.
        for (int i = 0; i < 200 && other_holders({path}).empty(); ++i) usleep(10000);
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

}  // namespace
