#pragma once
// The bodies of a whole base read through a window of the text file, so that bodies stored
// one after another come from a few large reads, in a fixed amount of memory. A body that
// does not follow the one before it is read alone, so bodies in any other order cost one
// read each, never a window each.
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
    /// The bytes the window holds now and where they start in the text file: what the last
    /// body was served from, for a caller that wants to scan many bodies at once.
    std::span<const std::uint8_t> window() const { return {window_.data(), held_}; }
    off_t window_start() const { return start_; }

  private:
    const FileOps& ops_;
    int fd_;
    std::vector<std::uint8_t> window_;
    off_t start_ = 0;
    std::size_t held_ = 0;
    bool reaches_end_ = false;  // the window holds everything from start_ to the file's end
    off_t next_ = 0;            // just behind the last body served: where a run continues
    int error_ = 0;
};
