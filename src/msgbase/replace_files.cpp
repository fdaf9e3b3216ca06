#include "msgbase/replace_files.h"

#include <sys/stat.h>

#include <cerrno>
#include <utility>

#include "msgbase/base_lock.h"
#include "msgbase/compress_internal.h"
#include "msgbase/compress_late_arrivals.h"
#include "msgbase/file_holders.h"

namespace {

/// The copies being written: their descriptors, and the first failure in words.
struct Replacement {
    MessageBase& base;
    const CompressFileOps& ops;
    CompressTemporaries names;
    int text_fd = -1;
    int header_fd = -1;
    FileFailure failure;  // the first; its step is set where the outcome is made
    CopiedExtent copied;  // the old files as the writer found them, the copies as it left them

    bool fail() {
        if (!failure.failed()) failure = call_failure(errno ? errno : EIO, {});
        return false;
    }
    bool fail(FileRefusal why, std::string detail = {}) {
        failure = refusal_failure(why, FileStep::copying, std::move(detail));
        return false;
    }
};

/// A copy with the owner, group and mode of the file it replaces, as Compress gives them.
bool create_like(Replacement& r, int& fd, const std::string& path, int original) {
    struct stat status;
    if (r.ops.status(original, status) != 0) return r.fail();
    fd = r.ops.create_new(path);
    if (fd < 0) return r.fail();
    if (r.ops.set_owner(fd, status.st_uid, status.st_gid) != 0)
        return errno == EPERM ? r.fail(FileRefusal::owner_not_given, owner_words(status))
                              : r.fail();
    return r.ops.set_mode(fd, status.st_mode & 07777) == 0 || r.fail();
}

bool close_copy(Replacement& r, int& fd) {
    const int closing = fd;
    fd = -1;
    return r.ops.close_file(closing) == 0 || r.fail();
}

bool remove_stale(Replacement& r, const std::string& path) {
    return r.ops.remove_file(path) == 0 || errno == ENOENT || r.fail();
}

/// The old pair as the lock found it, before anything else (the text file's length first, so
/// that a board's body written after it lies past it), and the copies after they are
/// written: a board's messages past these are carried over once the copies are in place.
bool note_old_extent(Replacement& r) {
    r.copied.old_text_start = r.copied.old_text_seen = file_size(r.ops, r.base.text_file);
    return r.copied.old_text_start >= 0 && count_messages(r.base, r.ops);
}
bool note_copies_extent(Replacement& r) {
    r.copied.records = r.base.message_count;
    const off_t header = file_size(r.ops, r.header_fd);
    r.copied.new_records = static_cast<unsigned>(header / static_cast<off_t>(header_record_size));
    r.copied.new_text_end = file_size(r.ops, r.text_fd);
    return header >= 0 && r.copied.new_text_end >= 0;
}

/// The text copy first, as Compress does: a header copy on disk had its text copy before it.
bool write_copies(Replacement& r, const PairWriter& write_pair) {
    if (!remove_stale(r, r.names.header_copy) || !remove_stale(r, r.names.text_copy) ||
        !create_like(r, r.text_fd, r.names.text_copy, r.base.text_file) ||
        !create_like(r, r.header_fd, r.names.header_copy, r.base.header_file))
        return false;
    errno = 0;
    if (!write_pair(r.text_fd, r.header_fd, r.failure) || !note_copies_extent(r)) return r.fail();
    // The header copy stays open: its handle is locked before it becomes the header file.
    if (r.ops.sync(r.text_fd) != 0 || r.ops.sync(r.header_fd) != 0 || !close_copy(r, r.text_fd) ||
        !sync_directory(r.base, r.ops))
        return r.fail();
    if (!header_copy_fits_text(r.names.header_copy, r.names.text_copy, r.ops))
        return r.fail(FileRefusal::pair_not_finishable);
    return true;
}

void remove_copies(Replacement& r) {
    for (int* fd : {&r.header_fd, &r.text_fd})
        if (*fd >= 0) r.ops.close_file(*fd);
    r.header_fd = r.text_fd = -1;
    r.ops.remove_file(r.names.header_copy);  // header copy first, as after a failed Compress
    r.ops.remove_file(r.names.text_copy);
}

CompressOutcome outcome_of(CompressResult result, FileFailure failure, std::uint16_t count = 0) {
    CompressOutcome outcome;
    outcome.result = result;
    outcome.message_count = count;
    outcome.failure = std::move(failure);
    return outcome;
}

CompressOutcome not_replaced(FileFailure failure, FileStep step) {
    failure.step = step;
    return outcome_of(CompressResult::unchanged, std::move(failure));
}

}  // namespace

CompressOutcome replace_message_files(MessageBase& base, const PairWriter& write_pair,
                                      const CompressFileOps& ops) {
    const BaseWriteLock lock(base, ops);
    if (!lock.held()) return outcome_of(CompressResult::unchanged, lock.failure(base.header_path));
    Replacement r{base, ops, temporary_names(base), -1, -1, {}, {}};
    if (!note_old_extent(r)) return not_replaced(call_failure(errno, {}), FileStep::copying);
    CompressOutcome held = outcome_of(CompressResult::unchanged, {});
    held.holders = ops.find_holders(files_at({base.header_path, base.text_path}), true);
    if (!held.holders.empty()) {
        held.failure = refusal_failure(FileRefusal::files_held_open);
        held.failure.path = held.holders.front().path;
        return held;
    }
    if (!write_copies(r, write_pair)) {
        remove_copies(r);
        return not_replaced(r.failure, FileStep::copying);
    }
    // Locked as Compress locks its header copy: an instance that finds the new file at the
    // path waits until the base is open on it here.
    lock_whole_file(r.header_fd, nullptr, r.ops);
    std::chrono::steady_clock::time_point header_renamed;
    const PairRenames renames = rename_pair_into_place(base, r.names, ops, header_renamed);
    if (renames == PairRenames::none) {
        r.fail();
        remove_copies(r);
        return not_replaced(r.failure, FileStep::renaming);
    }
    if (renames == PairRenames::text_only) {
        r.fail();
        close_copy(r, r.header_fd);
        close_message_base(base);
        base.message_count = 0;
        r.failure.step = FileStep::renaming;
        return outcome_of(CompressResult::unfinished, r.failure);
    }
    // What a board wrote into the old files meanwhile is carried over, as after a Compress.
    CompressOutcome outcome = outcome_of(CompressResult::compressed, {});
    FileFailure reopening;
    const bool reopened = take_new_pair(base, r.copied, ops, outcome, reopening);
    close_copy(r, r.header_fd);  // the new header file's lock goes with it
    if (!reopened) {
        base.message_count = 0;
        reopening.step = FileStep::reopening;
        return outcome_of(CompressResult::unfinished, reopening);
    }
    outcome.message_count = base.message_count;
    return outcome;
}
