#pragma once
// The bodies of a whole base read through a window of the text file, so that bodies stored
// one after another come from a few large reads, in a fixed amount of memory.
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "msgbase/file_io.h"
#include "msgbase/message_base.h"

class BodyReader {
  public:
    explicit BodyReader(const MessageBase& base, std::size_t window_size = std::size_t{1} << 20,
                        const FileOps& ops = system_file_ops());
    /// The stored bytes of a body: length bytes at offset, fewer where the text file ends.
    /// Valid until the next call. Empty, with error() set to the errno, when a read failed.
    std::span<const std::uint8_t> body(std::uint32_t offset, std::uint16_t length);
    int error() const { return error_; }

  private:
    const FileOps& ops_;
    int fd_;
    std::vector<std::uint8_t> window_;
    off_t start_ = 0;
    std::size_t held_ = 0;
    bool reaches_end_ = false;  // the window holds everything from start_ to the file's end
    int error_ = 0;
};
