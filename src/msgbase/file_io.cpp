// The one place the message files are read and written byte by byte.
#include "msgbase/file_io.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "msgbase/header.h"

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

const FileOps& system_file_ops() {
    static const FileOps ops;
    return ops;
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
                            const RecordRunVisitor& visit) {
    std::vector<std::uint8_t> records(records_per_run * header_record_size);
    // The numbers are wider than 16 bits, so that last = 65,535 ends the loop.
    for (unsigned n = first; n <= last; n += records_per_run) {
        const unsigned run = std::min(records_per_run, last - n + 1);
        const std::size_t wanted = std::size_t{run} * header_record_size;
        const off_t at = static_cast<off_t>(n - 1) * static_cast<off_t>(header_record_size);
        const ssize_t got = read_fully(ops, fd, records.data(), wanted, at);
        if (got < 0) return RunsEnd::read_failed;
        const auto whole =
            static_cast<unsigned>(static_cast<std::size_t>(got) / header_record_size);
        if (whole > 0 && !visit(n, records.data(), whole)) return RunsEnd::stopped;
        if (static_cast<std::size_t>(got) < wanted) return RunsEnd::file_ended;
    }
    return RunsEnd::all_read;
}
