#pragma once
// A file system held in memory, behind the file calls of the message files, in which several
// simulated processes (this program, boards) open, write, rename and lock files, one call at a
// time in the order a test chooses. Inodes hold the bytes; names lead to inodes; descriptors
// (each its own open file description) keep their access mode, their append mode and their
// process. An inode outlives its last name while a descriptor holds it; a rename over a name
// lets go of the inode that had it. Locks are those of an open file description, let go of
// when it closes. A process's holders are the descriptors other processes have open for
// writing. Flushes do nothing but count.
#include <sys/stat.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "msgbase/pair_of_copies.h"

class SimFs {
  public:
    struct Inode {
        ino_t number = 0;
        bool directory = false;
        std::string bytes;
        nlink_t links = 0;
        mode_t mode = 0644;
        uid_t owner = 0;
        gid_t group = 0;
        std::uint64_t locked_by = 0;  // the open file description holding its lock; 0: none
        timespec modified{};          // its bytes' last change, by the file system's clock
    };
    struct Description {
        std::uint64_t id = 0;
        std::shared_ptr<Inode> inode;
        int access = 0;  // O_RDONLY, O_WRONLY or O_RDWR
        bool append = false;
        unsigned process = 0;
    };

    SimFs();
    /// Makes a file at path (its directories too) holding bytes, last changed long before the
    /// file system's clock began.
    void add_file(const std::string& path, const std::string& bytes);
    /// The bytes of the file at path; empty when there is none.
    std::string bytes_at(const std::string& path) const;
    /// The names that lead to something, directories and files, in order.
    std::vector<std::string> names() const;
    /// How many descriptors are open, of any process.
    std::size_t open_descriptors() const { return descriptors_.size(); }
    unsigned flushes() const { return flushes_; }

  private:
    friend class SimProcess;
    std::shared_ptr<Inode> inode_at(const std::string& path) const;
    std::shared_ptr<Inode> new_inode(bool directory);
    void name(const std::string& path, const std::shared_ptr<Inode>& inode);
    void unname(const std::string& path);
    void make_directories(const std::string& path);
    Description* description(int fd);

    std::map<std::string, std::shared_ptr<Inode>> names_;
    std::map<int, Description> descriptors_;
    std::map<unsigned, std::string> programs_;
    int next_fd_ = 1 << 20;  // far past any real handle: a real call on one fails with EBADF
    ino_t next_inode_ = 2;
    std::uint64_t next_description_ = 1;
    unsigned next_process_ = 1;
    unsigned flushes_ = 0;
    // An hour in when it starts; only a pause moves it on, a millisecond a pause.
    std::int64_t clock_ms_ = 3600 * 1000;
};

/// One simulated process: the file calls it makes, on its own descriptors.
class SimProcess : public CompressFileOps {
  public:
    SimProcess(SimFs& fs, std::string program);
    unsigned id() const { return id_; }

    int open_file(const std::string& path, int flags) const override;
    int close_file(int fd) const override;
    int status(int fd, struct stat& status) const override;
    int path_status(const std::string& path, struct stat& status) const override;
    int link_status(const std::string& path, struct stat& status) const override;
    int read_link(const std::string& path, std::string& target) const override;
    int resolve_links(const std::string& path, std::string& target) const override;
    int list_directory(const std::string& path, std::vector<std::string>& names) const override;
    int lock_whole(int fd, bool wait) const override;
    int append_mode(int fd, bool on) const override;
    ssize_t read_at(int fd, void* data, std::size_t size, off_t offset) const override;
    ssize_t write_at(int fd, const void* data, std::size_t size, off_t offset) const override;
    int sync(int fd) const override;
    int truncate(int fd, off_t length) const override;
    ssize_t copy_range(int from, off_t from_offset, int to, off_t to_offset,
                       std::size_t size) const override;
    std::vector<FileHolder> find_holders(const std::vector<HeldFile>& files,
                                         bool lasting) const override;
    /// Moves the file system's clock on by a millisecond; waits for nothing.
    void pause() const override;
    timespec wall_clock() const override;

    int create_new(const std::string& path) const override;
    int set_mode(int fd, mode_t mode) const override;
    int set_owner(int fd, uid_t owner, gid_t group) const override;
    int rename_file(const std::string& from, const std::string& to) const override;
    int remove_file(const std::string& path) const override;
    int open_directory(const std::string& path) const override;
    int make_directory(const std::string& path) const override;
    int remove_directory(const std::string& path) const override;
    int make_directories(const std::string& path) const override;
    int free_space(const std::string& path, std::uint64_t& bytes) const override;

  private:
    SimFs::Description* own(int fd) const;
    int open_inode(const std::shared_ptr<SimFs::Inode>& inode, int access, bool append) const;

    SimFs& fs_;
    unsigned id_;
};
