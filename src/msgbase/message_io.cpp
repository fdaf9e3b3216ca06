// Reading and rewriting records and bodies of the open message base.
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "msgbase/file_io.h"
#include "msgbase/message_base.h"

namespace {

off_t record_position(unsigned n) {
    return static_cast<off_t>(n - 1) * static_cast<off_t>(header_record_size);
}

}  // namespace

std::size_t read_at(int fd, void* data, std::size_t size, off_t offset) {
    auto* bytes = static_cast<std::uint8_t*>(data);
    std::size_t done = 0;
    while (done < size) {
        ssize_t got = pread(fd, bytes + done, size - done, offset + static_cast<off_t>(done));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        done += static_cast<std::size_t>(got);
    }
    return done;
}

bool write_all(const FileOps& ops, int fd, const void* data, std::size_t size, off_t offset) {
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    std::size_t done = 0;
    while (done < size) {
        ssize_t put =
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

bool read_header(MessageBase& base, unsigned n, HeaderBytes& bytes) {
    if (n == 0) return false;
    return read_at(base.header_file, bytes.data(), bytes.size(), record_position(n)) ==
           bytes.size();
}

bool read_body(MessageBase& base, std::uint32_t offset, std::uint16_t length,
               std::uint8_t* buffer) {
    std::size_t got = read_at(base.text_file, buffer, length, static_cast<off_t>(offset));
    // A body cut short by the end of the file shows what is there and nothing older.
    std::memset(buffer + got, 0, length + std::size_t{1} - got);
    return got == length;
}

bool write_header(MessageBase& base, unsigned n, const HeaderBytes& bytes) {
    if (n == 0) return false;
    return write_all(system_file_ops(), base.header_file, bytes.data(), bytes.size(),
                     record_position(n));
}
