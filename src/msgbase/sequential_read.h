#pragma once
// Going through a whole base in large reads: the header file in runs of records, and the
// bodies through a window of the text file. For the tools that read every message; they
// hold a fixed amount of memory whatever the size of the base.
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "msgbase/header.h"
#include "msgbase/message_base.h"

static_assert(sizeof(HeaderBytes) == header_record_size, "records are read straight into an array");

/// Reads up to size bytes at offset, going on after short transfers; the count read (less
/// only at the end of the file), or -1 with errno set when a read fails.
ssize_t read_fully_at(int fd, void* data, std::size_t size, off_t offset);

class RecordRuns {
  public:
    /// Messages first to last (by position, from 1) of the open base.
    RecordRuns(const MessageBase& base, unsigned first, unsigned last);
    /// The next whole record and its position; false at the end, or when a read failed
    /// (then error() is its errno).
    bool next(unsigned& position, const HeaderBytes*& record);
    int error() const { return error_; }

  private:
    static constexpr unsigned records_per_run = 512;
    int fd_;
    unsigned next_position_;
    unsigned last_;
    std::vector<HeaderBytes> run_;
    unsigned run_first_ = 0;
    unsigned run_count_ = 0;
    int error_ = 0;
};

class BodyReader {
  public:
    explicit BodyReader(const MessageBase& base, std::size_t window_size = std::size_t{1} << 20);
    /// The stored bytes of a body: length bytes at offset, fewer where the text file ends.
    /// Valid until the next call. Empty, with error() set, when a read failed.
    std::span<const std::uint8_t> body(std::uint32_t offset, std::uint16_t length);
    int error() const { return error_; }

  private:
    int fd_;
    std::vector<std::uint8_t> window_;
    off_t start_ = 0;
    std::size_t held_ = 0;
    bool reaches_end_ = false;  // the window holds everything from start_ to the file's end
    int error_ = 0;
};
