// Finishing or clearing a Compress that was cut off, before the message base is opened.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "msgbase/compress_files.h"
#include "msgbase/compress_internal.h"
#include "msgbase/file_io.h"
#include "msgbase/header.h"
#include "msgbase/link_targets.h"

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

/// How a header copy lies in the text file: its records numbered 1 to n with bodies back to
/// back from byte 0, ending at end (at most the text file's length); valid false otherwise.
struct CopyFit {
    bool valid = false;
    unsigned records = 0;
    std::uint64_t end = 0;
};

CopyFit fit_of(int fd, std::uint64_t text_size, const CompressFileOps& ops) {
    struct stat status;
    CopyFit fit;
    if (fstat(fd, &status) != 0 || status.st_size % header_record_size != 0 ||
        status.st_size / static_cast<off_t>(header_record_size) > max_message_count)
        return fit;
    fit.records = static_cast<unsigned>(status.st_size / header_record_size);
    std::uint32_t number = 1;
    const auto check_run = [&](unsigned, const std::uint8_t* run, unsigned count) {
        return run_fits(run, count, number, fit.end, text_size);
    };
    fit.valid = for_each_record_run(ops, fd, 1, fit.records, check_run) == RunsEnd::all_read;
    return fit;
}

/// A header file's records from first to last, read whole; empty when a read fails.
std::vector<MessageHeader> records_of(int fd, unsigned first, unsigned last,
                                      const CompressFileOps& ops) {
    std::vector<MessageHeader> all;
    const auto keep = [&](unsigned, const HeaderBytes&, const MessageHeader& header) {
        all.push_back(header);
        return true;
    };
    if (first <= last && for_each_header(ops, fd, first, last, keep) != RunsEnd::all_read)
        return {};
    return all;
}

/// The record as a Compress copies it: all but the number and the body's place.
HeaderBytes as_copied(MessageHeader header) {
    header.number = 0;
    header.body_offset = 0;
    return encode_header(header);
}

/// True when the copy holds exactly the messages among the old records not marked deleted.
bool copied_from(const std::vector<MessageHeader>& copy, const std::vector<MessageHeader>& old) {
    std::size_t next = 0;
    for (const MessageHeader& header : old) {
        if (header.flags & MSG_DELETED) continue;
        if (next == copy.size() || as_copied(copy[next]) != as_copied(header)) return false;
        ++next;
    }
    return next == copy.size();
}

/// The records a board appended to the old header file after the first rename, their bodies
/// in the new text file from the copy's end to the text file's end: the last records of the
/// old header file whose bodies follow one another from copy_end to exactly the text file's
/// end, when the records before them are the ones the copy was made of. Empty otherwise.
std::vector<MessageHeader> board_records_after(int old_header, int copy, const CopyFit& fit,
                                               std::uint64_t text_size,
                                               const CompressFileOps& ops) {
    struct stat status;
    if (fstat(old_header, &status) != 0) return {};
    const auto records = static_cast<unsigned>(
        std::min<off_t>(status.st_size / header_record_size, max_message_count));
    std::vector<MessageHeader> old = records_of(old_header, 1, records, ops);
    std::uint64_t end = text_size;
    std::size_t first_board = old.size();
    while (first_board > 0 && end > fit.end) {
        const MessageHeader& header = old[first_board - 1];
        if (header.body_offset + std::uint64_t{header.body_length} != end ||
            header.body_offset < fit.end)
            return {};
        end = header.body_offset;
        --first_board;
    }
    if (end != fit.end) return {};
    const std::vector<MessageHeader> board(old.begin() + static_cast<long>(first_board), old.end());
    old.resize(first_board);
    return copied_from(records_of(copy, 1, fit.records, ops), old) ? board
                                                                   : std::vector<MessageHeader>{};
}

/// Adds the board's records to the header copy, numbered on from its last.
bool append_to_copy(int fd, unsigned records, std::vector<MessageHeader> board,
                    const CompressFileOps& ops) {
    for (std::size_t i = 0; i < board.size(); ++i) {
        board[i].number = static_cast<std::uint16_t>(records + i + 1);
        const HeaderBytes bytes = encode_header(board[i]);
        if (!write_all(ops, fd, bytes.data(), bytes.size(),
                       static_cast<off_t>(records + i) * header_record_size))
            return false;
    }
    return ops.sync(fd) == 0;
}

/// How a header copy stands to the text file at the paths: it fits it to the end, or to a
/// point from which the board's own appends (their records in the old header file) run to
/// the end; board holds those records, which finishing the Compress adds to the copy.
struct CopyJudgement {
    bool belongs = false;
    unsigned records = 0;
    std::vector<MessageHeader> board;
};

/// Reads only: the copy and both message files are left as they are.
CopyJudgement judge_header_copy(const MessageBase& base, const std::string& header_copy,
                                const CompressFileOps& ops) {
    CopyJudgement judgement;
    struct stat text_status;
    if (stat(base.text_path.c_str(), &text_status) != 0) return judgement;
    const auto text_size = static_cast<std::uint64_t>(text_status.st_size);
    const int fd = open(header_copy.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return judgement;
    const CopyFit fit = fit_of(fd, text_size, ops);
    judgement.records = fit.records;
    judgement.belongs = fit.valid && fit.end == text_size;
    if (fit.valid && fit.end < text_size) {
        const int old_header = open(base.header_path.c_str(), O_RDONLY | O_CLOEXEC);
        if (old_header >= 0) {
            judgement.board = board_records_after(old_header, fd, fit, text_size, ops);
            close(old_header);
        }
        judgement.belongs =
            !judgement.board.empty() && fit.records + judgement.board.size() <= max_message_count;
    }
    close(fd);
    return judgement;
}

/// Whether the header copy belongs to the text file at the paths; when the board appended
/// behind it, its records are added to the copy first.
bool copy_belongs_to_text(const MessageBase& base, const std::string& header_copy,
                          const CompressFileOps& ops) {
    const CopyJudgement judgement = judge_header_copy(base, header_copy, ops);
    if (!judgement.belongs || judgement.board.empty()) return judgement.belongs;
    const int fd = open(header_copy.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    const bool added = append_to_copy(fd, judgement.records, judgement.board, ops);
    close(fd);
    return added;
}

}  // namespace

CompressLeftovers find_compress_leftovers(const MessageBase& base, const CompressFileOps& ops) {
    const CompressTemporaries names = temporary_names(base);
    const bool header_copy_left = is_regular_file(names.header_copy);
    const bool text_copy_left = is_regular_file(names.text_copy);
    if (header_copy_left && text_copy_left) return CompressLeftovers::both_copies;
    if (text_copy_left) return CompressLeftovers::text_copy_only;
    if (!header_copy_left) return CompressLeftovers::none;
    return judge_header_copy(base, names.header_copy, ops).belongs
               ? CompressLeftovers::header_copy_fitting
               : CompressLeftovers::header_copy_not_fitting;
}

RecoveryAction recover_interrupted_compress(MessageBase& base, const CompressFileOps& ops) {
    const CompressTemporaries names = temporary_names(base);
    const bool header_copy_left = is_regular_file(names.header_copy);
    const bool text_copy_left = is_regular_file(names.text_copy);
    if (text_copy_left) {
        // Cut off before the first rename (the header copy, made second, may be missing):
        // the old pair is whole. Header copy first, as in the clean-up after a failure, so
        // that no moment looks like the case below.
        ops.remove_file(names.header_copy);  // whatever it is: a link is removed, not followed
        ops.remove_file(names.text_copy);
        sync_directory(base, ops);
        return RecoveryAction::cleared;
    }
    if (!header_copy_left) return RecoveryAction::none;
    if (copy_belongs_to_text(base, names.header_copy, ops)) {
        // Cut off between the two renames: the new text file is in place.
        if (ops.rename_file(names.header_copy, link_target(base.header_path)) != 0)
            return RecoveryAction::stray_header_copy;
        sync_directory(base, ops);
        return RecoveryAction::completed;
    }
    // Not this text file's: left alone, and from now on not taken for a Compress in progress.
    struct stat status;
    if (stat(names.header_copy.c_str(), &status) == 0) {
        base.stray_copy_device = status.st_dev;
        base.stray_copy_inode = status.st_ino;
    }
    return RecoveryAction::stray_header_copy;
}

bool header_copy_fits_text(const std::string& header_copy, const std::string& text_path,
                           const CompressFileOps& ops) {
    struct stat text_status;
    if (stat(text_path.c_str(), &text_status) != 0) return false;
    const int fd = open(header_copy.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    const auto text_size = static_cast<std::uint64_t>(text_status.st_size);
    const CopyFit fit = fit_of(fd, text_size, ops);
    close(fd);
    return fit.valid && fit.end == text_size;
}
