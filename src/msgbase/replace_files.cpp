#include "msgbase/replace_files.h"

#include <cerrno>
#include <chrono>

#include "msgbase/base_lock.h"
#include "msgbase/compress_late_arrivals.h"

namespace {

/// The old pair as the lock found it, before anything else (the text file's length first, so
/// that a board's body written after it lies past it): a board's messages past it are
/// carried over once the copies are in place.
bool note_old_extent(MessageBase& base, const FileOps& ops, CopiedExtent& copied) {
    copied.old_text_start = copied.old_text_seen = file_size(ops, base.text_file);
    return copied.old_text_start >= 0 && count_messages(base, ops);
}

/// The new pair as the writer left the copies.
bool note_copies_extent(const PairOfCopies& pair, const FileOps& ops, CopiedExtent& copied) {
    const off_t header = file_size(ops, pair.header_fd());
    copied.new_records = static_cast<unsigned>(header / static_cast<off_t>(header_record_size));
    copied.new_text_end = file_size(ops, pair.text_fd());
    return header >= 0 && copied.new_text_end >= 0;
}

/// Creates the pair of copies, has the writer fill them, flushes them and the directory, and
/// writes the marker by which start-up finishes the pair after a cut-off, whatever its
/// numbering. The header copy stays open.
bool write_copies(PairOfCopies& pair, const PairWriter& write_pair, MessageBase& base,
                  const CompressFileOps& ops, CopiedExtent& copied) {
    if (!pair.create()) return false;
    errno = 0;
    FileFailure failure;
    if (!write_pair(pair.text_fd(), pair.header_fd(), failure)) {
        if (failure.refusal != FileRefusal::none) return pair.fail(failure.refusal, failure.detail);
        if (failure.error != 0) errno = failure.error;
        return pair.fail();
    }
    copied.records = base.message_count;
    if (!note_copies_extent(pair, ops, copied)) return pair.fail();
    if (!pair.sync_both() || !pair.close_text()) return false;
    if (!sync_directory(base, ops)) return pair.fail();
    return pair.mark_replacement(copied.records);
}

ReplaceOutcome outcome_of(ReplaceResult result, FileFailure failure) {
    ReplaceOutcome outcome;
    outcome.result = result;
    outcome.failure = std::move(failure);
    return outcome;
}

/// Past the first rename the files on disk wait for start-up to finish them; nothing may be
/// read or written through the old handles meanwhile.
ReplaceOutcome left_unfinished(MessageBase& base, FileFailure failure, const FileOps& ops) {
    close_message_base(base, ops);
    base.message_count = 0;
    return outcome_of(ReplaceResult::unfinished, std::move(failure));
}

}  // namespace

ReplaceOutcome replace_message_files(MessageBase& base, const PairWriter& write_pair,
                                     const CompressFileOps& ops) {
    const BaseWriteLock lock(base, ops);
    if (!lock.held()) return outcome_of(ReplaceResult::unchanged, lock.failure(base.header_path));
    CopiedExtent copied;
    if (!note_old_extent(base, ops, copied))
        return outcome_of(ReplaceResult::unchanged, call_failure(errno, {}, FileStep::copying));
    ReplaceOutcome held;
    held.holders = ops.find_holders(files_at({base.header_path, base.text_path}, ops), true);
    if (!held.holders.empty()) {
        held.failure = held_open_failure(held.holders, FileStep::writing);
        return held;
    }
    PairOfCopies pair(base, ops);
    if (!write_copies(pair, write_pair, base, ops, copied)) {
        pair.discard();
        return outcome_of(ReplaceResult::unchanged, pair.failure(FileStep::copying));
    }
    // An instance that finds the new header file at the path waits, on its lock, until the
    // base is open on it here.
    std::chrono::steady_clock::time_point header_renamed;
    const PairRenames renames = pair.put_in_place(header_renamed);
    if (renames == PairRenames::none) {
        pair.discard();
        return outcome_of(ReplaceResult::unchanged, pair.failure(FileStep::renaming));
    }
    if (renames == PairRenames::text_only) {
        pair.close_header();
        LateArrivals late;
        if (pair.both_renamed()) keep_late_in_old_pair(base, copied, ops, late);
        return with_late(left_unfinished(base, pair.failure(FileStep::renaming), ops), late);
    }
    // Both renames done: the marker has nothing left to finish (one left is removed later).
    pair.unmark();
    // What a board wrote into the old files meanwhile is carried over, as after a Compress.
    LateArrivals late;
    FileFailure reopening;
    const bool reopened = take_new_pair(base, copied, ops, late, reopening);
    pair.close_header();  // the new header file's lock goes with it
    if (!reopened) {
        base.message_count = 0;
        reopening.step = FileStep::reopening;
        return with_late(outcome_of(ReplaceResult::unfinished, reopening), late);
    }
    ReplaceOutcome outcome = outcome_of(ReplaceResult::replaced, {});
    outcome.message_count = base.message_count;
    outcome.carried_over = late.carried_over;
    outcome.not_carried = late.not_carried;
    outcome.old_pair_kept = std::move(late.old_pair_kept);
    return outcome;
}
