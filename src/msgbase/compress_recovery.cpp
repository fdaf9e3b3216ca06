// Finishing or clearing a Compress or a replacement of the pair that was cut off, before the
// message base is opened.
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <vector>

#include "msgbase/compress_files.h"
#include "msgbase/file_io.h"
#include "msgbase/header.h"
#include "msgbase/link_targets.h"
#include "msgbase/pair_of_copies.h"
#include "msgbase/replace_marker.h"

namespace {

enum class CopyLook { missing, there, unseen };
/// Whether a copy is there as an ordinary file; unseen when its name cannot be looked at
/// (which is not that it is missing).
CopyLook look_at_copy(const std::string& path, const FileOps& ops) {
    struct stat status;
    if (ops.link_status(path, status) != 0)
        return errno == ENOENT ? CopyLook::missing : CopyLook::unseen;
    return S_ISREG(status.st_mode) ? CopyLook::there : CopyLook::missing;
}

/// Checks one record against the numbering and the packing so far.
bool record_fits(const MessageHeader& header, std::uint32_t& number, std::uint64_t& offset,
                 std::uint64_t text_size) {
    if (header.number != number || header.body_offset != offset) return false;
    offset += header.body_length;
    ++number;
    return offset <= text_size;
}

/// How a header copy lies in the text file: its records numbered 1 to n with bodies back to
/// back from byte 0, ending at end (at most the text file's length); valid false otherwise.
/// failed: a file call failed, so nothing could be judged.
struct CopyPlace {
    bool valid = false;
    bool failed = false;
    unsigned records = 0;
    std::uint64_t end = 0;
};

CopyPlace fit_of(int fd, std::uint64_t text_size, const CompressFileOps& ops) {
    CopyPlace fit;
    const off_t size = file_size(ops, fd);
    fit.failed = size < 0;
    if (size < 0 || size % header_record_size != 0 ||
        size / static_cast<off_t>(header_record_size) > max_message_count)
        return fit;
    fit.records = static_cast<unsigned>(size / header_record_size);
    std::uint32_t number = 1;
    const auto check = [&](unsigned, const HeaderBytes&, const MessageHeader& header) {
        return record_fits(header, number, fit.end, text_size);
    };
    const RunsEnd end = for_each_header(ops, fd, 1, fit.records, check);
    fit.valid = end == RunsEnd::all_read;
    fit.failed = end == RunsEnd::read_failed;
    return fit;
}

/// A header file's records from first to last, read whole; empty and failed set when a read
/// fails.
std::vector<MessageHeader> records_of(int fd, unsigned first, unsigned last,
                                      const CompressFileOps& ops, bool& failed) {
    std::vector<MessageHeader> all;
    const auto keep = [&](unsigned, const HeaderBytes&, const MessageHeader& header) {
        all.push_back(header);
        return true;
    };
    if (first <= last && for_each_header(ops, fd, first, last, keep) != RunsEnd::all_read) {
        failed = true;
        return {};
    }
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
/// end, when the records before them are the ones the copy was made of. Empty otherwise, and
/// failed set when a file call failed.
std::vector<MessageHeader> board_records_after(int old_header, int copy, const CopyPlace& fit,
                                               std::uint64_t text_size, const CompressFileOps& ops,
                                               bool& failed) {
    const off_t size = file_size(ops, old_header);
    if (size < 0) {
        failed = true;
        return {};
    }
    const auto records =
        static_cast<unsigned>(std::min<off_t>(size / header_record_size, max_message_count));
    std::vector<MessageHeader> old = records_of(old_header, 1, records, ops, failed);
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
    const std::vector<MessageHeader> copied = records_of(copy, 1, fit.records, ops, failed);
    return !failed && copied_from(copied, old) ? board : std::vector<MessageHeader>{};
}

/// How a header copy stands to the text file at the paths: it fits it to the end, or to a
/// point from which the board's own appends (their records in the old header file) run to
/// the end; board holds those records, which finishing the Compress adds to the copy. failed:
/// a file call failed, so it is neither known to belong nor known not to.
struct CopyJudgement {
    bool belongs = false;
    bool failed = false;
    unsigned records = 0;
    std::vector<MessageHeader> board;
};

/// Reads only: the copy and both message files are left as they are.
CopyJudgement judge_header_copy(const MessageBase& base, const std::string& header_copy,
                                const CompressFileOps& ops) {
    CopyJudgement judgement;
    judgement.failed = true;
    struct stat text_status;
    if (ops.path_status(base.text_path, text_status) != 0) return judgement;
    const auto text_size = static_cast<std::uint64_t>(text_status.st_size);
    const int fd = ops.open_file(header_copy, O_RDONLY | O_NOFOLLOW);
    if (fd < 0) return judgement;
    const CopyPlace fit = fit_of(fd, text_size, ops);
    judgement.failed = fit.failed;
    judgement.records = fit.records;
    judgement.belongs = fit.valid && fit.end == text_size;
    if (fit.valid && fit.end < text_size) {
        const int old_header = ops.open_file(base.header_path, O_RDONLY);
        judgement.failed = old_header < 0;
        if (old_header >= 0) {
            judgement.board =
                board_records_after(old_header, fd, fit, text_size, ops, judgement.failed);
            ops.close_file(old_header);
        }
        judgement.belongs =
            !judgement.board.empty() && fit.records + judgement.board.size() <= max_message_count;
    }
    ops.close_file(fd);
    return judgement;
}

enum class CopyBelongs { yes, no, unknown };

/// Whether the header copy belongs to the text file at the paths (unknown when a file call
/// failed, or the board's records could not be added); when the board appended behind it,
/// its records are added to the copy first.
CopyBelongs copy_belongs_to_text(const MessageBase& base, const std::string& header_copy,
                                 const CompressFileOps& ops) {
    const CopyJudgement judgement = judge_header_copy(base, header_copy, ops);
    if (judgement.failed) return CopyBelongs::unknown;
    if (!judgement.belongs) return CopyBelongs::no;
    if (judgement.board.empty()) return CopyBelongs::yes;
    const int fd = ops.open_file(header_copy, O_RDWR | O_NOFOLLOW);
    if (fd < 0) return CopyBelongs::unknown;
    const bool added = append_records_to_copy(fd, judgement.records, judgement.board, ops);
    const bool closed = ops.close_file(fd) == 0;
    return added && closed ? CopyBelongs::yes : CopyBelongs::unknown;
}

}  // namespace

bool append_records_to_copy(int fd, unsigned records, std::vector<MessageHeader> board,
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

namespace {

/// The replacement a marker beside the copies names, when it names the header copy alone
/// and the text file at the paths: cut off between its renames. unknown when a look failed.
enum class ReplaceCutOff { none, between_renames, unknown };

ReplaceCutOff cut_off_replace(const MessageBase& base, const CompressFileOps& ops,
                              ReplaceMarker& marker) {
    const MarkerLook look = read_replace_marker(temporary_names(base, ops).marker, ops, marker);
    if (look == MarkerLook::unreadable) return ReplaceCutOff::unknown;
    if (look == MarkerLook::absent) return ReplaceCutOff::none;
    switch (marker_names_pair(base, marker, ops)) {
        case MarkerMatch::names_pair:
            return ReplaceCutOff::between_renames;
        case MarkerMatch::names_other:
            return ReplaceCutOff::none;
        case MarkerMatch::unreadable:
            break;
    }
    return ReplaceCutOff::unknown;
}

}  // namespace

bool replacement_between_renames(const MessageBase& base, const CompressFileOps& ops) {
    ReplaceMarker marker;
    return between_renames(base, ops) &&
           cut_off_replace(base, ops, marker) == ReplaceCutOff::between_renames;
}

CompressLeftovers find_compress_leftovers(const MessageBase& base, const CompressFileOps& ops) {
    const CompressTemporaries names = temporary_names(base, ops);
    const bool header_copy_left = look_at_copy(names.header_copy, ops) == CopyLook::there;
    const bool text_copy_left = look_at_copy(names.text_copy, ops) == CopyLook::there;
    if (header_copy_left && text_copy_left) return CompressLeftovers::both_copies;
    if (text_copy_left) return CompressLeftovers::text_copy_only;
    if (!header_copy_left) return CompressLeftovers::none;
    ReplaceMarker marker;
    if (cut_off_replace(base, ops, marker) != ReplaceCutOff::none)
        return CompressLeftovers::header_copy_fitting;
    return judge_header_copy(base, names.header_copy, ops).belongs
               ? CompressLeftovers::header_copy_fitting
               : CompressLeftovers::header_copy_not_fitting;
}

RecoveryAction recover_interrupted_compress(MessageBase& base, const CompressFileOps& ops) {
    const CompressTemporaries names = temporary_names(base, ops);
    const CopyLook header_copy = look_at_copy(names.header_copy, ops);
    const CopyLook text_copy = look_at_copy(names.text_copy, ops);
    // Nothing can be judged: left as it is, every write refused while a header copy is seen.
    if (header_copy == CopyLook::unseen || text_copy == CopyLook::unseen)
        return RecoveryAction::not_finished;
    const bool header_copy_left = header_copy == CopyLook::there;
    const bool text_copy_left = text_copy == CopyLook::there;
    if (text_copy_left) {
        // Cut off before the first rename (the header copy, made second, may be missing):
        // the old pair is whole. Header copy first, as in the clean-up after a failure, so
        // that no moment looks like the case below; a replacement's marker last.
        ops.remove_file(names.header_copy);  // whatever it is: a link is removed, not followed
        ops.remove_file(names.text_copy);
        if (look_at_copy(names.marker, ops) == CopyLook::there) ops.remove_file(names.marker);
        sync_directory(base, ops);
        return RecoveryAction::cleared;
    }
    if (!header_copy_left) {
        // A marker alone outlived the replacement it was written for, finished or undone.
        if (look_at_copy(names.marker, ops) == CopyLook::there &&
            ops.remove_file(names.marker) == 0)
            sync_directory(base, ops);
        return RecoveryAction::none;
    }
    ReplaceMarker marker;
    switch (cut_off_replace(base, ops, marker)) {
        case ReplaceCutOff::between_renames:
            return finish_cut_off_replace(base, marker, ops) ? RecoveryAction::completed
                                                             : RecoveryAction::not_finished;
        case ReplaceCutOff::unknown:
            return RecoveryAction::not_finished;
        case ReplaceCutOff::none:
            break;
    }
    const CopyBelongs belongs = copy_belongs_to_text(base, names.header_copy, ops);
    // Not known to be a stray: every write stays refused, as between the renames.
    if (belongs == CopyBelongs::unknown) return RecoveryAction::not_finished;
    if (belongs == CopyBelongs::yes) {
        // Cut off between the two renames: the new text file is in place.
        if (ops.rename_file(names.header_copy, link_target(base.header_path, ops)) != 0)
            return RecoveryAction::not_finished;
        sync_directory(base, ops);
        return RecoveryAction::completed;
    }
    // Not this text file's: left alone, and from now on not taken for a Compress in progress.
    struct stat status;
    if (ops.path_status(names.header_copy, status) == 0) {
        base.stray_copy_device = status.st_dev;
        base.stray_copy_inode = status.st_ino;
    }
    return RecoveryAction::stray_header_copy;
}
