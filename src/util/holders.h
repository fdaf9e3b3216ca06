#pragma once
// The programs that hold the message files open, as the writing commands that replace the
// files see them: a running papyron is none of them, since it follows a replaced base by
// itself, as it follows another instance's Compress.
#include <functional>
#include <vector>

#include "msgbase/compress_files.h"

/// Compress's file calls, but for which holders count.
struct UtilCompressOps : CompressFileOps {
    std::vector<FileHolder> find_holders(const std::vector<HeldFile>& files,
                                         bool lasting) const override;
};
const CompressFileOps& util_compress_ops();

/// The same calls, counting the bytes written into the copies for a progress line.
struct CountingCompressOps : UtilCompressOps {
    explicit CountingCompressOps(const std::function<void(std::uint64_t)>& written)
        : written_(written) {}
    ssize_t write_at(int fd, const void* data, std::size_t size, off_t offset) const override;
    ssize_t copy_range(int from, off_t from_offset, int to, off_t to_offset,
                       std::size_t size) const override;

  private:
    std::function<void(std::uint64_t)> written_;
};

/// A UtilError (4) naming each program, its process number and the file it holds.
[[noreturn]] void throw_files_held(const std::vector<FileHolder>& holders);
/// The same while another program keeps a file of the base open: asked before the first
/// write of a command that replaces the files, so that its refusal changes nothing.
void refuse_held_files(const MessageBase& base);
