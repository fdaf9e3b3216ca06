/*
 * Reads header records and message bodies in blocks, so that a walk through the base needs few
 * system calls. Both readers use the base's open descriptors with explicit offsets, which leaves
 * the file position alone. What they hand out points into their own buffers and is overwritten by
 * a later refill, so use it before the next call.
 */
#include "msgbase/sequential_read.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

// A count below size means the file ended there; -1 leaves pread's errno.
ssize_t read_fully_at(int fd, void* data, std::size_t size, off_t offset) {
    auto* bytes = static_cast<std::uint8_t*>(data);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t got = pread(fd, bytes + done, size - done, offset + static_cast<off_t>(done));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return -1;
        if (got == 0) break;
        done += static_cast<std::size_t>(got);
    }
    return static_cast<ssize_t>(done);
}

RecordRuns::RecordRuns(const MessageBase& base, unsigned first, unsigned last)
    : fd_(base.header_file), next_position_(std::max(first, 1u)), last_(last),
      run_(records_per_run) {}

bool RecordRuns::next(unsigned& position, const HeaderBytes*& record) {
    if (next_position_ > last_ || error_ != 0) return false;
    if (next_position_ >= run_first_ + run_count_) {
        const unsigned wanted = std::min(records_per_run, last_ - next_position_ + 1);
        const off_t at =
            static_cast<off_t>(next_position_ - 1) * static_cast<off_t>(header_record_size);
        const ssize_t got = read_fully_at(fd_, run_.data(), wanted * header_record_size, at);
        if (got < 0) {
            error_ = errno;
            return false;
        }
        run_first_ = next_position_;
        // The division drops a record cut short by the end of the file.
        run_count_ = static_cast<unsigned>(static_cast<std::size_t>(got) / header_record_size);
        if (run_count_ == 0) return false;  // the file ends before last_
    }
    position = next_position_++;
    record = &run_[position - run_first_];
    return true;
}

// The minimum of 65535 lets a body of any 16-bit length fit in one window.
BodyReader::BodyReader(const MessageBase& base, std::size_t window_size)
    : fd_(base.text_file), window_(std::max<std::size_t>(window_size, 65535)) {}

std::span<const std::uint8_t> BodyReader::body(std::uint32_t offset, std::uint16_t length) {
    const off_t from = static_cast<off_t>(offset);
    const off_t held_end = start_ + static_cast<off_t>(held_);
    // At the end of the file a cut-off body is served without rereading: with bytes 0 to 99 held,
    // offset 90 and length 20 give 10 bytes.
    const bool inside = from >= start_ && from <= held_end &&
                        (from + length <= held_end || reaches_end_);
    if (!inside) {
        // Bodies stored one after another come from the same window until it runs out.
        const ssize_t got = read_fully_at(fd_, window_.data(), window_.size(), from);
        if (got < 0) {
            error_ = errno;
            held_ = 0;
            return {};
        }
        start_ = from;
        held_ = static_cast<std::size_t>(got);
        reaches_end_ = held_ < window_.size();
    }
    const auto skip = static_cast<std::size_t>(from - start_);
    return {window_.data() + skip, std::min<std::size_t>(length, held_ - skip)};
}
