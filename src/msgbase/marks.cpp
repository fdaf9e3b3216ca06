#include "msgbase/marks.h"

#include <algorithm>
#include <cerrno>

namespace {

// Marks close together are written as one run of records: a purge may mark tens of
// thousands, and one write of 64 KB costs about what one write of a byte does.
constexpr unsigned records_per_write = 512;

off_t record_start(unsigned position) {
    return static_cast<off_t>(position - 1) * static_cast<off_t>(header_record_size);
}

bool write_flags(const MessageBase& base, unsigned position, std::uint8_t flags,
                 const FileOps& ops) {
    return write_all(ops, base.header_file, &flags, 1,
                     record_start(position) + static_cast<off_t>(header_field::flags_at));
}

/// Reads records first to last whole; a short read (the file ended) is EIO.
bool read_run(const MessageBase& base, unsigned first, unsigned last,
              std::vector<std::uint8_t>& run, const FileOps& ops) {
    const std::size_t size = static_cast<std::size_t>(last - first + 1) * header_record_size;
    run.resize(size);
    const ssize_t got = read_fully(ops, base.header_file, run.data(), size, record_start(first));
    if (got == static_cast<ssize_t>(size)) return true;
    if (got >= 0) errno = EIO;
    return false;
}

/// Writes changes[from] up to (not including) the returned index: those whose records lie
/// within one run, read as they are, their flag bytes set, and written back whole.
std::size_t write_run(const MessageBase& base, const std::vector<FlagChange>& changes,
                      std::size_t from, std::vector<std::uint8_t>& run, bool& ok,
                      const FileOps& ops) {
    const unsigned first = changes[from].position;
    std::size_t end = from;
    while (end < changes.size() && changes[end].position < first + records_per_write) ++end;
    const unsigned last = changes[end - 1].position;
    ok = read_run(base, first, last, run, ops);
    if (!ok) return from;
    for (std::size_t i = from; i < end; ++i)
        run[(changes[i].position - first) * header_record_size + header_field::flags_at] =
            changes[i].new_flags;
    ok = write_all(ops, base.header_file, run.data(), run.size(), record_start(first));
    return ok ? end : from;
}

bool fail(const MessageBase& base, FileStep step, int error, FileFailure& failure) {
    failure = call_failure(error ? error : EIO, base.header_path, step);
    return false;
}

}  // namespace

bool write_marks(const MessageBase& base, std::vector<FlagChange> changes, FileFailure& failure,
                 const FileOps& ops) {
    std::sort(changes.begin(), changes.end(),
              [](const FlagChange& a, const FlagChange& b) { return a.position < b.position; });
    std::vector<std::uint8_t> run;
    std::size_t written = 0;
    bool ok = true;
    while (ok && written < changes.size())
        written = write_run(base, changes, written, run, ok, ops);
    if (ok && ops.sync(base.header_file) == 0) return true;
    const int error = errno;
    // A run's write may have gone in part, so every flag goes back: under the lock a record
    // not yet written still holds its old flags, and writing them again changes nothing.
    for (const FlagChange& change : changes)
        write_flags(base, change.position, change.old_flags, ops);
    ops.sync(base.header_file);
    return fail(base, FileStep::writing, error, failure);
}

bool flip_mark(const MessageBase& base, unsigned position, std::uint8_t bit, std::uint8_t& flags,
               FileFailure& failure, const FileOps& ops) {
    std::vector<std::uint8_t> record;
    // A record that cannot be read in full is never written back.
    if (!read_run(base, position, position, record, ops))
        return fail(base, FileStep::reading, errno, failure);
    const std::uint8_t old_flags = record[header_field::flags_at];
    flags = static_cast<std::uint8_t>(old_flags ^ bit);
    return write_marks(base, {{position, old_flags, flags}}, failure, ops);
}
