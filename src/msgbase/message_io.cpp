// Reading and rewriting records and bodies of the open message base.
#include <cstdint>
#include <cstring>

#include "msgbase/file_io.h"
#include "msgbase/message_base.h"

namespace {

off_t record_position(unsigned n) {
    return static_cast<off_t>(n - 1) * static_cast<off_t>(header_record_size);
}

/// The bytes read, a failed read counting as none.
std::size_t read_count(int fd, void* data, std::size_t size, off_t offset) {
    const ssize_t got = read_fully(system_file_ops(), fd, data, size, offset);
    return got < 0 ? 0 : static_cast<std::size_t>(got);
}

}  // namespace

bool read_header(MessageBase& base, unsigned n, HeaderBytes& bytes) {
    if (n == 0) return false;
    return read_count(base.header_file, bytes.data(), bytes.size(), record_position(n)) ==
           bytes.size();
}

unsigned read_header_run(MessageBase& base, unsigned first, unsigned count, std::uint8_t* out) {
    if (first == 0) return 0;
    const std::size_t got =
        read_count(base.header_file, out, count * header_record_size, record_position(first));
    return static_cast<unsigned>(got / header_record_size);
}

bool read_body(MessageBase& base, std::uint32_t offset, std::uint16_t length,
               std::uint8_t* buffer) {
    const std::size_t got = read_count(base.text_file, buffer, length, static_cast<off_t>(offset));
    // A body cut short by the end of the file shows what is there and nothing older.
    std::memset(buffer + got, 0, length + std::size_t{1} - got);
    return got == length;
}

bool write_header(MessageBase& base, unsigned n, const HeaderBytes& bytes) {
    if (n == 0) return false;
    return write_all(system_file_ops(), base.header_file, bytes.data(), bytes.size(),
                     record_position(n));
}
