#include "msgbase/body_reader.h"

#include <algorithm>
#include <cerrno>

BodyReader::BodyReader(const MessageBase& base, std::size_t window_size, const FileOps& ops)
    : ops_(ops), fd_(base.text_file), window_(std::max<std::size_t>(window_size, 65535)) {}

std::span<const std::uint8_t> BodyReader::body(std::uint32_t offset, std::uint16_t length) {
    const off_t from = static_cast<off_t>(offset);
    const off_t held_end = start_ + static_cast<off_t>(held_);
    const bool inside =
        from >= start_ && from <= held_end && (from + length <= held_end || reaches_end_);
    if (!inside) {
        // A body that continues the run moves the window on to take in as many of the
        // following bodies as it holds; any other is read alone.
        const std::size_t wanted = from == next_ ? window_.size() : length;
        const ssize_t got = read_fully(ops_, fd_, window_.data(), wanted, from);
        if (got < 0) {
            error_ = errno;
            held_ = 0;
            return {};
        }
        start_ = from;
        held_ = static_cast<std::size_t>(got);
        reaches_end_ = held_ < wanted;
    }
    next_ = from + length;
    const auto skip = static_cast<std::size_t>(from - start_);
    return {window_.data() + skip, std::min<std::size_t>(length, held_ - skip)};
}
