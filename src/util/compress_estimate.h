#pragma once
// What a Compress would free, worked out from the headers alone: it keeps the messages not
// marked for deletion, each body copied as far as the text file holds it.
#include <cstdint>

#include "msgbase/header.h"

/// The bytes of the message's body that lie within a text file of text_size bytes.
std::uint64_t body_bytes_within(const MessageHeader& header, std::uint64_t text_size);

class CompressEstimate {
  public:
    CompressEstimate(std::uint64_t header_size, std::uint64_t text_size)
        : header_size_(header_size), text_size_(text_size) {}
    /// Each addressable message, in any order; a message it would drop counts once more
    /// when it is marked for deletion and not when it is kept.
    void add(const MessageHeader& header);
    /// A message it would keep, by the bytes of its body within the text file.
    void add_kept(std::uint64_t text_bytes) {
        ++kept_;
        kept_text_ += text_bytes;
    }
    unsigned kept() const { return kept_; }
    /// Bytes freed in each file; negative when bodies that overlap would be copied apart.
    std::int64_t header_bytes_freed() const;
    std::int64_t text_bytes_freed() const;

  private:
    std::uint64_t header_size_, text_size_;
    unsigned kept_ = 0;
    std::uint64_t kept_text_ = 0;
};
