/*
 * Settles which open files stop a command that replaces the message files, and reports the bytes
 * such a command writes. UtilCompressOps narrows the file layer's list of holders, and
 * refuse_held_files asks through it and ends in throw_files_held when a holder remains.
 * CountingCompressOps inherits that narrowing and adds a callback after each successful write or
 * copy.
 */
#include "util/holders.h"

#include <algorithm>

#include "util/exit_status.h"
#include "util/opened_base.h"

namespace {

constexpr const char* full_screen_program = "papyron";

}  // namespace

std::vector<FileHolder> UtilCompressOps::find_holders(const std::vector<HeldFile>& files,
                                                      bool lasting) const {
    std::vector<FileHolder> holders = CompressFileOps::find_holders(files, lasting);
    std::erase_if(holders, [](const FileHolder& h) { return h.program == full_screen_program; });
    return holders;
}

ssize_t CountingCompressOps::write_at(int fd, const void* data, std::size_t size,
                                      off_t offset) const {
    const ssize_t put = UtilCompressOps::write_at(fd, data, size, offset);
    // A short write adds just what it wrote; an error must be kept out, since -1 would become a
    // huge number in the unsigned cast.
    if (put > 0) written_(static_cast<std::uint64_t>(put));
    return put;
}

ssize_t CountingCompressOps::copy_range(int from, off_t from_offset, int to, off_t to_offset,
                                        std::size_t size) const {
    const ssize_t put = UtilCompressOps::copy_range(from, from_offset, to, to_offset, size);
    if (put > 0) written_(static_cast<std::uint64_t>(put));
    return put;
}

const CompressFileOps& util_compress_ops() {
    // Built at the first call and kept until the program ends, so callers may hold on to the
    // reference.
    static const UtilCompressOps ops;
    return ops;
}

// Expects at least one holder: with an empty list the message would name no program.
void throw_files_held(const std::vector<FileHolder>& holders) {
    std::string named;
    for (const FileHolder& h : holders) {
        if (!named.empty()) named += ", ";
        named += holder_name(h) + " holds " + h.path;
    }
    throw UtilError(exit_status::busy,
                    "Another program has the message files open: " + named +
                        "; replacing the files would cut it off from the base, so nothing was "
                        "changed: close it first");
}

void refuse_held_files(const MessageBase& base) {
    const CompressFileOps& ops = util_compress_ops();
    const auto holders = ops.find_holders(files_at({base.header_path, base.text_path}, ops), true);
    if (holders.empty()) return;
    // Not looked at: whether a program holds it is not known, so nothing is done.
    if (holders.front().error != 0)
        throw_read_failure("message file", holders.front().path, holders.front().error);
    throw_files_held(holders);
}
