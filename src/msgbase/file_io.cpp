// The one place the message files are read and written byte by byte.
#include "msgbase/file_io.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <thread>
#include <vector>

#include "msgbase/header.h"
#include "msgbase/look_again.h"

int FileOps::open_file(const std::string& path, int flags) const {
    return open(path.c_str(), flags | O_CLOEXEC, 0666);
}
int FileOps::close_file(int fd) const {
    return close(fd);
}
int FileOps::status(int fd, struct stat& status) const {
    return fstat(fd, &status);
}
int FileOps::path_status(const std::string& path, struct stat& status) const {
    return stat(path.c_str(), &status);
}
int FileOps::link_status(const std::string& path, struct stat& status) const {
    return lstat(path.c_str(), &status);
}
int FileOps::read_link(const std::string& path, std::string& target) const {
    char held[PATH_MAX];
    const ssize_t length = readlink(path.c_str(), held, sizeof held);
    if (length < 0) return -1;
    target.assign(held, static_cast<std::size_t>(length));
    return 0;
}
int FileOps::resolve_links(const std::string& path, std::string& target) const {
    char* resolved = realpath(path.c_str(), nullptr);
    if (!resolved) return -1;
    target = resolved;
    std::free(resolved);
    return 0;
}
int FileOps::list_directory(const std::string& path, std::vector<std::string>& names) const {
    DIR* dir = opendir(path.c_str());
    if (!dir) return -1;
    names.clear();
    while (const dirent* entry = readdir(dir))
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            names.emplace_back(entry->d_name);
    closedir(dir);
    return 0;
}
int FileOps::lock_whole(int fd, bool wait) const {
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 0;  // the whole file, however long it grows
    return fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &lock);
}
int FileOps::append_mode(int fd, bool on) const {
    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0) return -1;
    return fcntl(fd, F_SETFL, on ? flags | O_APPEND : flags & ~O_APPEND);
}

ssize_t FileOps::read_at(int fd, void* data, std::size_t size, off_t offset) const {
    return pread(fd, data, size, offset);
}
ssize_t FileOps::write_at(int fd, const void* data, std::size_t size, off_t offset) const {
    return pwrite(fd, data, size, offset);
}
int FileOps::sync(int fd) const {
    return fsync(fd);
}
int FileOps::truncate(int fd, off_t length) const {
    return ftruncate(fd, length);
}

ssize_t FileOps::copy_range(int from, off_t from_offset, int to, off_t to_offset,
                            std::size_t size) const {
#ifdef __linux__
    loff_t in = from_offset, out = to_offset;
    return copy_file_range(from, &in, to, &out, size, 0);
#else
    (void)from, (void)from_offset, (void)to, (void)to_offset, (void)size;
    errno = ENOSYS;
    return -1;
#endif
}

const FileOps& system_file_ops() {
    static const FileOps ops;
    return ops;
}

off_t file_size(const FileOps& ops, int fd) {
    struct stat status;
    return ops.status(fd, status) == 0 ? status.st_size : -1;
}

off_t file_size_looked_twice(const FileOps& ops, int fd) {
    const off_t size = file_size(ops, fd);
    return size >= 0 ? size : file_size(ops, fd);
}

ssize_t read_fully(const FileOps& ops, int fd, void* data, std::size_t size, off_t offset) {
    auto* bytes = static_cast<std::uint8_t*>(data);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t got =
            ops.read_at(fd, bytes + done, size - done, offset + static_cast<off_t>(done));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return -1;
        if (got == 0) break;  // the end of the file
        done += static_cast<std::size_t>(got);
    }
    return static_cast<ssize_t>(done);
}

namespace {

/// Where data lies among the bytes from start to end of the file, at a multiple of unit
/// from start; -1 when it is not there. A board that sought the end before our write and
/// wrote after it wrote over our first bytes: data is then found by its last bytes, and the
/// caller's look at what it wrote finds the rest written over.
off_t find_appended(const FileOps& ops, int fd, const void* data, std::size_t size,
                    std::size_t unit, off_t start, off_t end) {
    std::vector<std::uint8_t> appended(static_cast<std::size_t>(end - start));
    if (read_fully(ops, fd, appended.data(), appended.size(), start) !=
        static_cast<ssize_t>(appended.size()))
        return -1;
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    for (std::size_t at = 0; at + size <= appended.size(); at += unit)
        if (std::memcmp(appended.data() + at, bytes, size) == 0)
            return start + static_cast<off_t>(at);
    const std::size_t tail_compared =
        std::max<std::size_t>(1, std::min<std::size_t>(256, size / 2));
    const std::size_t skipped = size - tail_compared;
    for (std::size_t at = 0; at + size <= appended.size(); at += unit)
        if (std::memcmp(appended.data() + at + skipped, bytes + skipped, tail_compared) == 0)
            return start + static_cast<off_t>(at);
    return -1;
}

}  // namespace

namespace {

/// Takes the file out of append mode, trying a second time when the first fails.
bool leave_append_mode(const FileOps& ops, int fd) {
    return ops.append_mode(fd, false) == 0 || ops.append_mode(fd, false) == 0;
}

/// One append in append mode; written says whether the bytes went in (and may go in again
/// when they are found nowhere), at where they lie.
bool append_once(const FileOps& ops, int fd, const void* data, std::size_t size, std::size_t unit,
                 off_t& at, bool& written) {
    at = -1;
    written = false;
    const off_t start = file_size(ops, fd);
    if (start < 0 || ops.append_mode(fd, true) != 0) return false;
    // In append mode the system writes at the end whatever the position given.
    written = write_all(ops, fd, data, size, start);
    int error = errno;
    // Records are rewritten in place: append mode only for this. Left on, a later rewrite
    // would land at the end, so a failure to leave it is the append's failure (taken back).
    if (!leave_append_mode(ops, fd) && written) {
        written = false;
        error = errno;
    }
    // Where the bytes went is needed to point at them or take them back: a failed look is
    // taken again once.
    const off_t end = file_size_looked_twice(ops, fd);
    if (end < 0) {
        written = false;  // not to be appended again: they may be there
        return false;
    }
    if (!written) {
        if (end > start) at = start;  // a piece went in: at the end, or behind another's
        errno = error;
        return false;
    }
    at = end - start == static_cast<off_t>(size)
             ? start
             : find_appended(ops, fd, data, size, unit, start, end);
    if (at < 0) errno = EIO;
    return at >= 0;
}

}  // namespace

bool append_all(const FileOps& ops, int fd, const void* data, std::size_t size, std::size_t unit,
                off_t& at) {
    // Written whole and found nowhere: a board's bytes went over all of them, so none of
    // ours is left to point at, and they go in again.
    for (int tries = 1;; ++tries) {
        bool written = false;
        if (append_once(ops, fd, data, size, unit, at, written)) return true;
        if (!written || tries == look_limits::appends) return false;
    }
}

namespace {

/// The errors with which a system says it cannot copy between two files itself (another file
/// system, an old kernel, a file system without the call): the caller copies by hand instead.
constexpr int not_offered_errors[] = {EXDEV, ENOSYS, EOPNOTSUPP, ENOTSUP, EINVAL};

bool copy_not_offered(int error) {
    return std::find(std::begin(not_offered_errors), std::end(not_offered_errors), error) !=
           std::end(not_offered_errors);
}

}  // namespace

KernelCopy copy_in_kernel(const FileOps& ops, int from, off_t from_at, int to, off_t to_at,
                          std::size_t size, std::size_t& copied) {
    copied = 0;
    while (copied < size) {
        const auto done = static_cast<off_t>(copied);
        const ssize_t moved = ops.copy_range(from, from_at + done, to, to_at + done, size - copied);
        if (moved < 0 && errno == EINTR) continue;
        if (moved < 0)
            return copy_not_offered(errno) ? KernelCopy::not_offered : KernelCopy::failed;
        if (moved == 0) return KernelCopy::source_ended;
        copied += static_cast<std::size_t>(moved);
    }
    return KernelCopy::done;
}

void start_writeback(int fd, off_t offset, off_t length) {
#ifdef __linux__
    sync_file_range(fd, offset, length, SYNC_FILE_RANGE_WRITE);
#else
    (void)fd, (void)offset, (void)length;
#endif
}

bool write_all(const FileOps& ops, int fd, const void* data, std::size_t size, off_t offset) {
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t put =
            ops.write_at(fd, bytes + done, size - done, offset + static_cast<off_t>(done));
        if (put < 0 && errno == EINTR) continue;
        if (put < 0) return false;
        if (put == 0) {
            errno = ENOSPC;  // no progress: the disk took nothing more
            return false;
        }
        done += static_cast<std::size_t>(put);
    }
    return true;
}

RunsEnd for_each_record_run(const FileOps& ops, int fd, unsigned first, unsigned last,
                            const RecordRunVisitor& visit, unsigned run_records) {
    if (first > last) return RunsEnd::all_read;
    // No larger than the walk: a short walk reads no more than it needs.
    // Not filled first: only the bytes a read brought are handed on, and filling a long
    // run's megabyte cost as much as reading it.
    const auto records = std::make_unique_for_overwrite<std::uint8_t[]>(
        std::size_t{std::min(run_records, last - first + 1)} * header_record_size);
    // The numbers are wider than 16 bits, so that last = 65,535 ends the loop.
    for (unsigned n = first; n <= last; n += run_records) {
        const unsigned run = std::min(run_records, last - n + 1);
        const std::size_t wanted = std::size_t{run} * header_record_size;
        const off_t at = static_cast<off_t>(n - 1) * static_cast<off_t>(header_record_size);
        const ssize_t got = read_fully(ops, fd, records.get(), wanted, at);
        if (got < 0) return RunsEnd::read_failed;
        const auto whole =
            static_cast<unsigned>(static_cast<std::size_t>(got) / header_record_size);
        if (whole > 0 && !visit(n, records.get(), whole)) return RunsEnd::stopped;
        if (static_cast<std::size_t>(got) < wanted) return RunsEnd::file_ended;
    }
    return RunsEnd::all_read;
}

bool for_each_header_in_run(unsigned first, const std::uint8_t* records, unsigned count,
                            const HeaderVisitor& visit) {
    for (unsigned i = 0; i < count; ++i) {
        HeaderBytes record;
        std::memcpy(record.data(), records + std::size_t{i} * header_record_size, record.size());
        if (!visit(first + i, record, decode_header(record))) return false;
    }
    return true;
}

RunsEnd for_each_header(const FileOps& ops, int fd, unsigned first, unsigned last,
                        const HeaderVisitor& visit) {
    const auto visit_run = [&](unsigned run_first, const std::uint8_t* records, unsigned count) {
        return for_each_header_in_run(run_first, records, count, visit);
    };
    return for_each_record_run(ops, fd, first, last, visit_run);
}

std::vector<FileHolder> FileOps::find_holders(const std::vector<HeldFile>& files,
                                              bool lasting) const {
    return lasting ? lasting_holders(files) : other_holders(files);
}
void FileOps::pause() const {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}
timespec FileOps::wall_clock() const {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return now;
}
