#pragma once
// What the tests of papyron-util's writing commands share: the files as they are on disk
// (bytes and modification times), and a second process that holds the base's write lock.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "support/temp_base.h"

/// Both files' bytes and modification times, to show that a command changed nothing.
struct FilesOnDisk {
    std::string header, text;
    timespec header_time{}, text_time{};

    explicit FilesOnDisk(const TempBase& temp)
        : header(temp.bytes(header_file_name)), text(temp.bytes(text_file_name)) {
        struct stat status;
        if (stat(temp.path(header_file_name).c_str(), &status) == 0) header_time = status.st_mtim;
        if (stat(temp.path(text_file_name).c_str(), &status) == 0) text_time = status.st_mtim;
    }
    bool operator==(const FilesOnDisk& other) const {
        const auto same = [](const timespec& a, const timespec& b) {
            return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
        };
        return header == other.header && text == other.text &&
               same(header_time, other.header_time) && same(text_time, other.text_time);
    }
};

/// A child process that takes the base's write lock (as the full-screen program does) and
/// holds it until the holder goes.
class LockHolder {
  public:
    explicit LockHolder(const std::string& header_path) {
        int ready[2];
        if (pipe(ready) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            const int fd = open(header_path.c_str(), O_RDWR);
            struct flock lock {};
            lock.l_type = F_WRLCK;
            lock.l_whence = SEEK_SET;
            const char answer = fd >= 0 && fcntl(fd, F_OFD_SETLK, &lock) == 0 ? 'y' : 'n';
            if (write(ready[1], &answer, 1) != 1) _exit(1);
            pause();
            _exit(0);
        }
        close(ready[1]);
        char answer = 'n';
        locked_ = read(ready[0], &answer, 1) == 1 && answer == 'y';
        close(ready[0]);
    }
    ~LockHolder() { release(); }
    LockHolder(const LockHolder&) = delete;
    LockHolder& operator=(const LockHolder&) = delete;

    bool locked() const { return locked_; }
    void release() {
        if (pid_ <= 0) return;
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

  private:
    pid_t pid_ = -1;
    bool locked_ = false;
};

/// Another program (a shell's sleep, not this one: instances of the tool do not count) that
/// keeps a file open for appending, as a board's host mode keeps the message files, until it
/// goes (a reader holds up nothing).
class OpenFileHolder {
  public:
    explicit OpenFileHolder(const std::string& path) {
        int ready[2];
        if (pipe(ready) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            dup2(ready[1], STDOUT_FILENO);
            execl("/bin/sh", "sh", "-c", "exec 3>>\"$0\"; echo y; exec sleep 60", path.c_str(),
                  static_cast<char*>(nullptr));
            _exit(127);
        }
        close(ready[1]);
        char answer = 'n';
        holding_ = read(ready[0], &answer, 1) == 1 && answer == 'y';
        close(ready[0]);
    }
    ~OpenFileHolder() {
        if (pid_ <= 0) return;
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    OpenFileHolder(const OpenFileHolder&) = delete;
    OpenFileHolder& operator=(const OpenFileHolder&) = delete;
    bool holding() const { return holding_; }

  private:
    pid_t pid_ = -1;
    bool holding_ = false;
};

/// The header bytes of a base with one record's flags byte changed.
inline std::string with_flags(std::string header, unsigned position, std::uint8_t flags) {
    header[(position - 1) * header_record_size + header_field::flags_at] = static_cast<char>(flags);
    return header;
}
