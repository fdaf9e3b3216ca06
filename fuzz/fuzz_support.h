#pragma once
// What the fuzz targets share: a check that stops the run with a message (on in every build),
// a reader that takes the input apart, and a message base held in memory files.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "msgbase/message_base.h"

#define FUZZ_CHECK(condition)                                                                  \
    do {                                                                                       \
        if (!(condition)) {                                                                    \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
            std::abort();                                                                      \
        }                                                                                      \
    } while (0)

/// Takes the fuzzer's bytes from the front; past the end every read gives zeros.
class FuzzInput {
  public:
    FuzzInput(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    std::size_t left() const { return size_ - at_; }
    std::uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
    std::uint16_t u16() {
        const std::uint16_t low = byte();
        return static_cast<std::uint16_t>(low | byte() << 8);
    }
    /// Up to count bytes (fewer at the end), moved past.
    const std::uint8_t* take(std::size_t count, std::size_t& got) {
        got = count < left() ? count : left();
        const std::uint8_t* part = data_ + at_;
        at_ += got;
        return part;
    }
    const std::uint8_t* rest(std::size_t& got) { return take(left(), got); }

  private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

/// An anonymous file in memory holding the bytes; -1 when none could be made.
inline int memory_file(const char* name, const std::uint8_t* data, std::size_t size) {
    const int fd = memfd_create(name, 0);
    if (fd < 0) return -1;
    std::size_t done = 0;
    while (done < size) {
        const ssize_t put = write(fd, data + done, size - done);
        if (put <= 0) break;
        done += static_cast<std::size_t>(put);
    }
    return fd;
}

/// The two message files as memory files, opened through their /proc names the way the
/// program opens its files, so the message count is counted as it is at start-up.
class MemoryBase {
  public:
    /// With records larger than the header bytes hold, the header file is that many records
    /// long: the bytes at its start, zeros, and the bytes' whole records again at its end.
    MemoryBase(const std::uint8_t* headers, std::size_t header_size, const std::uint8_t* texts,
               std::size_t text_size, std::size_t records = 0)
        : header_fd_(memory_file("pcplus.hdr", headers, header_size)),
          text_fd_(memory_file("pcplus.msg", texts, text_size)) {
        FUZZ_CHECK(header_fd_ >= 0 && text_fd_ >= 0);
        const std::size_t whole = header_size - header_size % header_record_size;
        if (records * header_record_size > header_size) {
            const off_t end = static_cast<off_t>(records * header_record_size);
            FUZZ_CHECK(ftruncate(header_fd_, end) == 0);
            FUZZ_CHECK(pwrite(header_fd_, headers, whole, end - static_cast<off_t>(whole)) ==
                       static_cast<ssize_t>(whole));
        }
        base.header_path = "/proc/self/fd/" + std::to_string(header_fd_);
        base.text_path = "/proc/self/fd/" + std::to_string(text_fd_);
        FileFailure error;
        FUZZ_CHECK(open_message_base(base, error));
    }
    ~MemoryBase() {
        close_message_base(base);
        close(header_fd_);
        close(text_fd_);
    }
    MemoryBase(const MemoryBase&) = delete;
    MemoryBase& operator=(const MemoryBase&) = delete;

    MessageBase base;

  private:
    int header_fd_;
    int text_fd_;
};
