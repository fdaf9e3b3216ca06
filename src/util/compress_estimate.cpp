/*
 * Works out the bytes a Compress would free by weighing the kept messages against the present file
 * sizes.
 */
#include "util/compress_estimate.h"

#include <algorithm>

std::uint64_t body_bytes_within(const MessageHeader& header, std::uint64_t text_size) {
    // Clamping both ends keeps the difference from going below zero: in 1,000 bytes, a body of 300
    // at 900 counts 100, one at 1,200 counts 0.
    const std::uint64_t start = std::min<std::uint64_t>(header.body_offset, text_size);
    return std::min<std::uint64_t>(start + header.body_length, text_size) - start;
}

void CompressEstimate::add(const MessageHeader& header) {
    if (!(header.flags & MSG_DELETED)) add_kept(body_bytes_within(header, text_size_));
}

std::int64_t CompressEstimate::header_bytes_freed() const {
    return static_cast<std::int64_t>(header_size_) -
           static_cast<std::int64_t>(std::uint64_t{kept_} * header_record_size);
}

std::int64_t CompressEstimate::text_bytes_freed() const {
    return static_cast<std::int64_t>(text_size_) - static_cast<std::int64_t>(kept_text_);
}
