// Compress's copy. The originals are only read until both copies are on disk; then the pair
// of copies takes their place.
#include "msgbase/compress_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <thread>
#include <utility>
#include <vector>

#include "msgbase/base_lock.h"
#include "msgbase/compact_pair.h"
#include "msgbase/compress_late_arrivals.h"
#include "msgbase/file_io.h"
#include "msgbase/header.h"
#include "msgbase/look_again.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t text_buffer_size = std::size_t{1} << 20;
// Runs of bodies at least this long are copied by the system itself (as fast as by hand on a
// plain disk, far faster where the file system can share or copy the blocks itself); shorter
// ones, scattered between deleted messages, go through the buffer, where many share one
// write: the system's copy of a few kilobytes at a time costs twice the time.
constexpr std::size_t kernel_copy_least = 64 * 1024;
// How much of a copy is written before the system is asked to start putting it on disk: the
// flush before the renames then waits for the last part only.
constexpr off_t writeback_step = off_t{2} << 20;

/// One copy being written: its descriptor (the pair's), what is buffered and where it goes.
struct OutputFile {
    int fd = -1;
    std::vector<std::uint8_t> buffer;
    std::size_t used = 0;
    off_t written = 0;
    off_t handed_to_disk = 0;  // where the last start of writeback reached
};

/// A run of the old text file held in memory: bodies usually follow one another, so one
/// read serves many of them.
struct InputWindow {
    std::vector<std::uint8_t> buffer = std::vector<std::uint8_t>(text_buffer_size);
    off_t start = 0;
    std::size_t length = 0;
};

/// Kept bodies that lie back to back in the old text file, not yet copied: they go into the
/// text copy as one piece.
struct PendingRun {
    off_t from = 0;
    std::size_t length = 0;
};

/// The state of one copy: the base read, the pair of copies written, the first error kept by
/// the pair.
struct Copy {
    Copy(MessageBase& base, const CompressFileOps& ops) : base(base), ops(ops), pair(base, ops) {}
    MessageBase& base;
    const CompressFileOps& ops;
    PairOfCopies pair;
    OutputFile header;
    OutputFile text;
    InputWindow input;
    std::uint32_t next_number = 1;
    std::uint64_t output_offset = 0;  // the text copy's length so far, the run included
    unsigned records_copied = 0;      // the old header file's records looked at
    off_t text_at_start = 0;          // the old text file's length when the copying began
    off_t text_seen = 0;              // the old text file's length at the last look
    Clock::time_point last_look{};
    PendingRun run{};
    bool kernel_copy = true;  // until the system says it cannot copy these files itself

    bool fail() { return pair.fail(); }
    bool fail(FileRefusal why) { return pair.fail(why); }
};

/// Counts bytes written to a copy, and every few megabytes has the system start writing
/// them to disk.
void advance(OutputFile& out, off_t bytes) {
    out.written += bytes;
    if (out.written - out.handed_to_disk < writeback_step) return;
    start_writeback(out.fd, out.handed_to_disk, out.written - out.handed_to_disk);
    out.handed_to_disk = out.written;
}

bool flush(Copy& copy, OutputFile& out) {
    if (out.used == 0) return true;
    if (!write_all(copy.ops, out.fd, out.buffer.data(), out.used, out.written)) return copy.fail();
    advance(out, static_cast<off_t>(out.used));
    out.used = 0;
    return true;
}

/// Makes the window hold the byte at offset if the file has it; the bytes held from there
/// on, 0 at the end of the file, -1 on a read error.
ssize_t bytes_at(Copy& copy, off_t offset) {
    InputWindow& in = copy.input;
    if (offset < in.start || offset >= in.start + static_cast<off_t>(in.length)) {
        const ssize_t got =
            read_fully(copy.ops, copy.base.text_file, in.buffer.data(), in.buffer.size(), offset);
        if (got < 0) return -1;
        in.start = offset;
        in.length = static_cast<std::size_t>(got);
    }
    return in.start + static_cast<off_t>(in.length) - offset;
}

/// Copies bytes of the old text file into the text copy through the buffer, in pieces.
bool copy_through_buffer(Copy& copy, off_t from, std::size_t left) {
    while (left > 0) {
        if (copy.text.used == copy.text.buffer.size() && !flush(copy, copy.text)) return false;
        const ssize_t held = bytes_at(copy, from);
        if (held < 0) return copy.fail();
        if (held == 0) return copy.fail(FileRefusal::text_file_shrank);
        const std::size_t piece = std::min(
            {left, copy.text.buffer.size() - copy.text.used, static_cast<std::size_t>(held)});
        std::memcpy(copy.text.buffer.data() + copy.text.used,
                    copy.input.buffer.data() + (from - copy.input.start), piece);
        copy.text.used += piece;
        from += static_cast<off_t>(piece);
        left -= piece;
    }
    return true;
}

/// Puts the pending run into the text copy: a long one by the system's own copy where it
/// offers one, the rest (or all of it, where it does not) through the buffer.
bool copy_run(Copy& copy) {
    PendingRun run = std::exchange(copy.run, {});
    if (copy.kernel_copy && run.length >= kernel_copy_least) {
        if (!flush(copy, copy.text)) return false;
        std::size_t copied = 0;
        const KernelCopy end = copy_in_kernel(copy.ops, copy.base.text_file, run.from, copy.text.fd,
                                              copy.text.written, run.length, copied);
        if (end == KernelCopy::failed) return copy.fail();
        advance(copy.text, static_cast<off_t>(copied));
        if (end == KernelCopy::not_offered) copy.kernel_copy = false;
        run.from += static_cast<off_t>(copied);
        run.length -= copied;
    }
    return copy_through_buffer(copy, run.from, run.length);
}

/// Adds a body to the pending run when it follows the run's end in the old text file;
/// otherwise copies the run and starts a new one with it.
bool add_to_run(Copy& copy, off_t from, std::size_t length) {
    if (length == 0) return true;
    if (copy.run.length > 0 && copy.run.from + static_cast<off_t>(copy.run.length) == from) {
        copy.run.length += length;
        return true;
    }
    if (!copy_run(copy)) return false;
    copy.run = {from, length};
    return true;
}

/// How much of a body the old text file holds, as long as it was at the last look: a body
/// that runs past its end is copied as far as it exists.
std::uint16_t bytes_held(const Copy& copy, const MessageHeader& header) {
    const off_t offset = header.body_offset;
    if (offset >= copy.text_seen) return 0;
    return static_cast<std::uint16_t>(std::min<off_t>(header.body_length, copy.text_seen - offset));
}

/// Adds one kept message to the copies, renumbered and placed at the end of the text copy.
bool copy_message(Copy& copy, MessageHeader& header) {
    const std::uint16_t kept = bytes_held(copy, header);
    if (copy.output_offset + kept > max_text_file_size)
        return copy.fail(FileRefusal::text_file_too_long);
    if (!add_to_run(copy, header.body_offset, kept)) return false;
    header.number = static_cast<std::uint16_t>(copy.next_number++);
    header.body_offset = static_cast<std::uint32_t>(copy.output_offset);
    header.body_length = kept;
    copy.output_offset += kept;
    if (copy.header.used == copy.header.buffer.size() && !flush(copy, copy.header)) return false;
    const HeaderBytes record = encode_header(header);
    std::memcpy(copy.header.buffer.data() + copy.header.used, record.data(), record.size());
    copy.header.used += record.size();
    return true;
}

/// The old header file's records first to last, read once.
bool read_records(Copy& copy, unsigned first, unsigned last, std::vector<std::uint8_t>& records) {
    records.clear();
    if (last >= first) records.reserve(std::size_t{last - first + 1} * header_record_size);
    const auto keep_run = [&](unsigned, const std::uint8_t* run, unsigned count) {
        records.insert(records.end(), run, run + std::size_t{count} * header_record_size);
        return true;
    };
    switch (for_each_record_run(copy.ops, copy.base.header_file, first, last, keep_run)) {
        case RunsEnd::all_read:
        case RunsEnd::stopped:
            return true;
        case RunsEnd::read_failed:
            return copy.fail();
        case RunsEnd::file_ended:
            break;
    }
    return copy.fail(FileRefusal::header_file_ended);
}

/// Copies every message not marked deleted among the records read, which follow the ones
/// copied before.
bool copy_kept(Copy& copy, const std::vector<std::uint8_t>& records) {
    const auto count = static_cast<unsigned>(records.size() / header_record_size);
    const auto copy_one = [&](unsigned, const HeaderBytes&, const MessageHeader& header) {
        MessageHeader kept = header;
        return (header.flags & MSG_DELETED) || copy_message(copy, kept);
    };
    if (!for_each_header_in_run(1, records.data(), count, copy_one)) return false;
    copy.records_copied += count;
    return true;
}

/// Copies the messages among the old header file's records first to last.
bool copy_records(Copy& copy, unsigned first, unsigned last) {
    std::vector<std::uint8_t> records;
    return read_records(copy, first, last, records) && copy_kept(copy, records);
}

/// The bytes the kept bodies take (each as far as the text file holds it), added up before
/// anything is written: a text file past 2 GB is outside the format.
bool new_text_fits(Copy& copy, const std::vector<std::uint8_t>& records) {
    const auto held = static_cast<std::uint64_t>(copy.text_seen);
    std::uint64_t total = 0;
    // Only three fields of each record matter here: read them in place, little-endian.
    for (std::size_t at = 0; at + header_record_size <= records.size(); at += header_record_size) {
        const std::uint8_t* record = records.data() + at;
        if (record[header_field::flags_at] & MSG_DELETED) continue;
        const std::uint8_t* offset_bytes = record + header_field::body_offset_at;
        const std::uint64_t offset = offset_bytes[0] | offset_bytes[1] << 8 |
                                     offset_bytes[2] << 16 | std::uint64_t{offset_bytes[3]} << 24;
        const std::uint8_t* length = record + header_field::body_length_at;
        if (offset < held)
            total += std::min<std::uint64_t>(length[0] | length[1] << 8, held - offset);
    }
    return total <= max_text_file_size ? true : copy.fail(FileRefusal::text_file_too_long);
}

bool flush_to_disk(Copy& copy) {
    return copy_run(copy) && flush(copy, copy.text) && flush(copy, copy.header) &&
           copy.pair.sync_both();
}

/// True when the last record points past the text file's end: a writer that puts the record
/// first has not written the body yet.
bool body_still_coming(Copy& copy, unsigned last, off_t text_length) {
    HeaderBytes bytes;
    const off_t at = static_cast<off_t>(last - 1) * static_cast<off_t>(header_record_size);
    if (read_fully(copy.ops, copy.base.header_file, bytes.data(), bytes.size(), at) !=
        static_cast<ssize_t>(bytes.size()))
        return false;
    const MessageHeader header = decode_header(bytes);
    return std::uint64_t{header.body_offset} + header.body_length >
           static_cast<std::uint64_t>(text_length);
}

/// One look at the old files for what they gained since the last: copied when whole; a
/// record whose body is not all there yet, or a text file grown without a record, is given a
/// moment (while may_pause) for the rest to follow.
Look look_for_growth(Copy& copy, bool may_pause) {
    const off_t header_size = flush_to_disk(copy) ? file_size(copy.ops, copy.base.header_file) : -1;
    const off_t text_size = header_size < 0 ? -1 : file_size(copy.ops, copy.base.text_file);
    if (text_size < 0) {
        copy.fail();
        return Look::failed;
    }
    copy.last_look = Clock::now();
    const auto records = static_cast<unsigned>(
        std::min<off_t>(header_size / static_cast<off_t>(header_record_size), max_message_count));
    const bool text_grew = text_size > copy.text_seen;
    copy.text_seen = text_size;
    if (records > copy.records_copied) {
        if (body_still_coming(copy, records, text_size) && may_pause) return Look::not_yet;
        return copy_records(copy, copy.records_copied + 1, records) ? Look::rewritten
                                                                    : Look::failed;
    }
    return text_grew && may_pause ? Look::not_yet : Look::settled;
}

/// With the copies on disk, looks at the old files again (a board appends without the lock)
/// until a look finds no growth.
bool copy_growth(Copy& copy) {
    return look_again(look_limits::no_end, look_limits::pauses_for_a_record, copy.ops,
                      [&](bool may_pause) { return look_for_growth(copy, may_pause); });
}

/// The pair of copies created, the text copy first, with their buffers.
bool create_copies(Copy& copy) {
    if (!copy.pair.create()) return false;
    copy.text.fd = copy.pair.text_fd();
    copy.header.fd = copy.pair.header_fd();
    copy.text.buffer.resize(text_buffer_size);
    copy.header.buffer.resize(records_per_run * header_record_size);
    return true;
}

/// Both copies written with everything the old files held at the last look and flushed, and
/// the directory flushed with their names. The header copy stays open, to be locked before it
/// becomes the new header file.
bool make_copies(Copy& copy) {
    const off_t header_size = file_size(copy.ops, copy.base.header_file);
    const off_t text_size = header_size < 0 ? -1 : file_size(copy.ops, copy.base.text_file);
    if (text_size < 0) return copy.fail();
    if (header_size / static_cast<off_t>(header_record_size) > max_message_count)
        return copy.fail(FileRefusal::header_file_overfull);
    copy.text_at_start = copy.text_seen = text_size;
    std::vector<std::uint8_t> records;  // the header file read once, for the check and the copy
    return read_records(copy, 1, copy.base.message_count, records) &&
           new_text_fits(copy, records) && create_copies(copy) && copy_kept(copy, records) &&
           copy_growth(copy) && copy.pair.close_text() && sync_directory(copy.base, copy.ops);
}

CompressOutcome unchanged(FileFailure failure) {
    CompressOutcome outcome;
    outcome.failure = std::move(failure);
    return outcome;
}

/// After a failure past the first rename the files on disk wait for start-up to finish
/// them; nothing may be read or written through the old handles meanwhile.
CompressOutcome leave_unfinished(MessageBase& base, FileFailure failure, const FileOps& ops) {
    close_message_base(base, ops);
    base.message_count = 0;
    CompressOutcome outcome;
    outcome.result = CompressResult::unfinished;
    outcome.failure = std::move(failure);
    return outcome;
}

/// How far the copies reached.
CopiedExtent extent_of(const Copy& copy) {
    return {copy.records_copied, copy.text_at_start, copy.text_seen, copy.next_number - 1,
            static_cast<off_t>(copy.output_offset)};
}

/// After both renames the old files are still open here: what a board wrote into them since
/// the last look goes into the new pair, which is opened (and locked through the header
/// copy's handle) in their place.
CompressOutcome finish_in_place(Copy& copy, const CompressOutcome& so_far) {
    CompressOutcome outcome = so_far;
    FileFailure failure;
    LateArrivals late;
    if (!take_new_pair(copy.base, extent_of(copy), copy.ops, late, failure)) {
        failure.step = FileStep::reopening;
        return with_late(leave_unfinished(copy.base, failure, copy.ops), late);
    }
    outcome.carried_over = late.carried_over;
    outcome.not_carried = late.not_carried;
    outcome.old_pair_kept = std::move(late.old_pair_kept);
    outcome.replaced_files = std::move(late.replaced_files);
    outcome.result = CompressResult::compressed;
    outcome.message_count = copy.base.message_count;
    return outcome;
}

}  // namespace

CompressOutcome compress_files(MessageBase& base, const CompressFileOps& ops, CompressCheck check) {
    // Held through both renames and the reopening: another instance waits, then finds the
    // new files at the paths and locks those.
    const BaseWriteLock lock(base, ops);
    if (!lock.held()) return unchanged(lock.failure(base.header_path));
    if (stray_header_copy(base, ops))
        return unchanged(refusal_failure(FileRefusal::stray_header_copy, FileStep::copying));
    // A pair that is already what the copy would be keeps its files: a night with nothing to
    // drop rewrites nothing.
    CompressOutcome outcome;
    if (check == CompressCheck::look_first && !compress_would_change(base, ops)) {
        outcome.result = CompressResult::compressed;
        outcome.message_count = base.message_count;
        outcome.left_alone = true;
        return outcome;
    }
    // A program that keeps the files open would go on writing into the replaced ones.
    outcome.holders = ops.find_holders(files_at({base.header_path, base.text_path}, ops), true);
    if (!outcome.holders.empty()) {
        outcome.failure = held_open_failure(outcome.holders, FileStep::copying);
        return outcome;
    }
    Copy copy(base, ops);
    if (!make_copies(copy)) {
        copy.fail();
        copy.pair.discard();
        return unchanged(copy.pair.failure(FileStep::copying));
    }
    // An instance that finds the new header file at the path waits, on its lock, until the
    // late arrivals are carried over too.
    Clock::time_point header_renamed = copy.last_look;
    const PairRenames renames = copy.pair.put_in_place(header_renamed);
    if (renames == PairRenames::none) {
        copy.pair.discard();
        return unchanged(copy.pair.failure(FileStep::renaming));
    }
    outcome.unguarded =
        std::chrono::duration_cast<std::chrono::microseconds>(header_renamed - copy.last_look);
    if (renames == PairRenames::text_only) {
        copy.pair.close_header();
        LateArrivals late;
        if (copy.pair.both_renamed()) keep_late_in_old_pair(base, extent_of(copy), copy.ops, late);
        return with_late(leave_unfinished(base, copy.pair.failure(FileStep::renaming), copy.ops),
                         late);
    }
    outcome = finish_in_place(copy, outcome);
    copy.pair.close_header();  // lets go of the new file's lock
    return outcome;
}
