// Finishing or clearing a Compress that was cut off, before the message base is opened.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>

#include "msgbase/compress_files.h"
#include "msgbase/compress_internal.h"
#include "msgbase/file_io.h"
#include "msgbase/header.h"

namespace {

bool is_regular_file(const std::string& path) {
    struct stat status;
    return lstat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

/// Checks one run of records against the numbering and the packing so far.
bool run_fits(const std::uint8_t* records, std::size_t count, std::uint32_t& number,
              std::uint64_t& offset, std::uint64_t text_size) {
    for (std::size_t i = 0; i < count; ++i) {
        HeaderBytes bytes;
        std::memcpy(bytes.data(), records + i * header_record_size, bytes.size());
        const MessageHeader header = decode_header(bytes);
        if (header.number != number || header.body_offset != offset) return false;
        offset += header.body_length;
        if (offset > text_size) return false;
        ++number;
    }
    return true;
}

/// True when the header copy's records number 1 to n and their bodies lie back to back from
/// byte 0 to the end of the text file.
bool header_copy_fits_text(const std::string& header_copy, const std::string& text_path,
                           const CompressFileOps& ops) {
    struct stat text_status;
    if (stat(text_path.c_str(), &text_status) != 0) return false;
    const int fd = open(header_copy.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat status;
    bool fits = fstat(fd, &status) == 0 && status.st_size % header_record_size == 0 &&
                status.st_size / static_cast<off_t>(header_record_size) <= max_message_count;
    std::uint32_t number = 1;
    std::uint64_t offset = 0;
    const auto text_size = static_cast<std::uint64_t>(text_status.st_size);
    if (fits) {
        const auto records = static_cast<unsigned>(status.st_size / header_record_size);
        const auto check_run = [&](unsigned, const std::uint8_t* run, unsigned count) {
            return run_fits(run, count, number, offset, text_size);
        };
        fits = for_each_record_run(ops, fd, 1, records, check_run) == RunsEnd::all_read;
    }
    close(fd);
    // Back to back to the very end: the renamed text copy holds the bodies and nothing else.
    return fits && offset == text_size;
}

}  // namespace

CompressLeftovers find_compress_leftovers(const MessageBase& base, const CompressFileOps& ops) {
    const CompressTemporaries names = temporary_names(base);
    const bool header_copy_left = is_regular_file(names.header_copy);
    const bool text_copy_left = is_regular_file(names.text_copy);
    if (header_copy_left && text_copy_left) return CompressLeftovers::both_copies;
    if (header_copy_left)
        return header_copy_fits_text(names.header_copy, base.text_path, ops)
                   ? CompressLeftovers::header_copy_fitting
                   : CompressLeftovers::header_copy_not_fitting;
    return text_copy_left ? CompressLeftovers::text_copy_only : CompressLeftovers::none;
}

RecoveryAction recover_interrupted_compress(const MessageBase& base, const CompressFileOps& ops) {
    const CompressTemporaries names = temporary_names(base);
    switch (find_compress_leftovers(base, ops)) {
        case CompressLeftovers::both_copies:
            // Cut off before the first rename: the old pair is whole. Header copy first, as in
            // the clean-up after a failure, so that no moment looks like the case below.
            ops.remove_file(names.header_copy);
            ops.remove_file(names.text_copy);
            sync_directory(base, ops);
            return RecoveryAction::cleared;
        case CompressLeftovers::header_copy_fitting:
            // Cut off between the two renames: the new text file is in place.
            if (ops.rename_file(names.header_copy, base.header_path) != 0)
                return RecoveryAction::none;
            sync_directory(base, ops);
            return RecoveryAction::completed;
        default:
            return RecoveryAction::none;
    }
}
