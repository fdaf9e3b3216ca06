#pragma once
// The I/O toolkit of the message files: the file calls a test can make fail, whole reads and
// writes at a byte position that go on after short transfers, and the header file read in
// runs of records.
#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "msgbase/file_holders.h"
#include "msgbase/header.h"

/// The file calls through which the message files are opened, locked, read and changed, so
/// that a test can make one of them fail or fall short, or a simulated file system answer
/// them. The defaults are the system's own; every call reports failure as -1 with errno set.
struct FileOps {
    virtual ~FileOps() = default;
    /// Opens a file by its path; flags as open(2)'s (O_CLOEXEC is always added), a file that
    /// O_CREAT makes gets mode 0666 less the umask.
    virtual int open_file(const std::string& path, int flags) const;
    /// Lets go of a handle; the handle is gone even when it fails (a late write error).
    virtual int close_file(int fd) const;
    /// What the system knows of an open file (fstat): its size, owner, mode, device, inode.
    virtual int status(int fd, struct stat& status) const;
    /// The same of the file a path leads to, links followed (stat).
    virtual int path_status(const std::string& path, struct stat& status) const;
    /// The same of the path itself, a link not followed (lstat).
    virtual int link_status(const std::string& path, struct stat& status) const;
    /// What a symbolic link holds (readlink), into target.
    virtual int read_link(const std::string& path, std::string& target) const;
    /// The absolute path a chain of links ends at (realpath), into target.
    virtual int resolve_links(const std::string& path, std::string& target) const;
    /// The names a directory holds, "." and ".." left out, in the directory's order.
    virtual int list_directory(const std::string& path, std::vector<std::string>& names) const;
    /// Locks the whole of an open file for writing, however long it grows, by a lock of its
    /// open file description (shared by every handle duplicated from it, kept when another
    /// handle of the file closes). With wait it blocks until the lock is free; without, it
    /// fails at once with EAGAIN or EACCES while another description holds it. EINVAL, ENOLCK
    /// or EOPNOTSUPP: the file system has no such locks (the caller goes on without one).
    virtual int lock_whole(int fd, bool wait) const;
    /// Puts an open file description into append mode (every write goes to the end as it is
    /// at that instant, whatever the position given) or takes it out again.
    virtual int append_mode(int fd, bool on) const;
    virtual ssize_t read_at(int fd, void* data, std::size_t size, off_t offset) const;
    virtual ssize_t write_at(int fd, const void* data, std::size_t size, off_t offset) const;
    virtual int sync(int fd) const;
    virtual int truncate(int fd, off_t length) const;
    /// Copies up to size bytes from one file to another inside the system, without passing
    /// them through this program; the count copied (0 at the end of the source) or -1.
    virtual ssize_t copy_range(int from, off_t from_offset, int to, off_t to_offset,
                               std::size_t size) const;
    /// The other programs that hold the files open (see file_holders.h): with lasting, only
    /// those still holding them after a few looks.
    virtual std::vector<FileHolder> find_holders(const std::vector<HeldFile>& files,
                                                 bool lasting) const;
    /// Waits a little (a millisecond) while another program holds the files.
    virtual void pause() const;
    /// The time now by the clock that stamps a file's last change (st_mtim).
    virtual timespec wall_clock() const;
};
const FileOps& system_file_ops();

/// An open file's size in bytes through ops; -1 (errno set) when it cannot be looked at.
off_t file_size(const FileOps& ops, int fd);

/// file_size, looked at again once when the look fails; -1 (errno set) when the second
/// fails too.
off_t file_size_looked_twice(const FileOps& ops, int fd);

/// Reads size bytes at offset; the count read, fewer only at the end of the file, or -1 (errno
/// set) when a read fails.
ssize_t read_fully(const FileOps& ops, int fd, void* data, std::size_t size, off_t offset);
/// Writes all size bytes at offset; false (errno set) when a write fails or makes no progress.
bool write_all(const FileOps& ops, int fd, const void* data, std::size_t size, off_t offset);

/// Writes all size bytes at the end of the file in append mode, so that the system places
/// them at the end as it is at that instant and never over another program's bytes appended
/// meanwhile; at is where they went, found among what was appended since the write began
/// (at a multiple of unit from there), by their last bytes when a board's write went over
/// their first (the caller reads back what it wrote). Bytes found nowhere (a board wrote
/// over all of them, or between two pieces of a short write) are appended again, up to three
/// times. -1 when nothing was written. False (errno set) when a write fails, makes no
/// progress, or the bytes are still found nowhere.
bool append_all(const FileOps& ops, int fd, const void* data, std::size_t size, std::size_t unit,
                off_t& at);

enum class KernelCopy {
    done,          // all size bytes copied
    not_offered,   // the system cannot copy between these files: copy them by read and write
    source_ended,  // the source gave no more bytes before size
    failed,        // a copy failed, errno set
};
/// Copies size bytes from one file's offset to another's by the system's own copy, going on
/// after short copies; copied says how many went over, whatever the end.
KernelCopy copy_in_kernel(const FileOps& ops, int from, off_t from_at, int to, off_t to_at,
                          std::size_t size, std::size_t& copied);

/// Asks the system to start writing a file's range to disk now, without waiting: a later
/// flush then finds less to do. Only a hint; the flush is still what makes the bytes safe.
void start_writeback(int fd, off_t offset, off_t length);

/// How many header records one read brings: 64 KB, a few reads for the largest base.
constexpr unsigned records_per_run = 512;
/// For a walk that only compares records and keeps nothing (Find): 1 MiB a read, so that
/// the largest base is eight reads and the walk costs little more than one read of the file.
constexpr unsigned records_per_long_run = 8192;

enum class RunsEnd {
    all_read,     // every record asked for was handed on
    stopped,      // the visitor returned false
    file_ended,   // the file ended first; the whole records before its end were handed on
    read_failed,  // a read failed, errno set
};

/// Receives a run: the number of its first record, its bytes and how many records they hold.
/// Returns false to stop the walk.
using RecordRunVisitor =
    std::function<bool(unsigned first, const std::uint8_t* records, unsigned count)>;

/// Reads records first to last of a header file (numbered from 1, record n at (n - 1) x 128)
/// in runs of up to run_records and hands each run to visit, in order.
RunsEnd for_each_record_run(const FileOps& ops, int fd, unsigned first, unsigned last,
                            const RecordRunVisitor& visit, unsigned run_records = records_per_run);

/// Receives one record: its position (from 1), its bytes as stored and what they say.
/// Returns false to stop the walk.
using HeaderVisitor =
    std::function<bool(unsigned position, const HeaderBytes& bytes, const MessageHeader& header)>;

/// The same walk, record by record, each decoded.
RunsEnd for_each_header(const FileOps& ops, int fd, unsigned first, unsigned last,
                        const HeaderVisitor& visit);
/// The records of a run already read (count of them, the first at position first) handed to
/// visit one by one, decoded; false when visit stopped.
bool for_each_header_in_run(unsigned first, const std::uint8_t* records, unsigned count,
                            const HeaderVisitor& visit);
