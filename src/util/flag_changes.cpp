#include "util/flag_changes.h"

#include <algorithm>
#include <cerrno>
#include <vector>

#include "msgbase/file_io.h"
#include "util/exit_status.h"

namespace {

// Marks close together are written as one run of records: a purge may mark tens of
// thousands, and one write of 64 KB costs about what one write of a byte does.
constexpr unsigned records_per_write = 512;

off_t record_start(unsigned position) {
    return static_cast<off_t>(position - 1) * static_cast<off_t>(header_record_size);
}

bool write_flags(const MessageBase& base, unsigned position, std::uint8_t flags) {
    return write_all(system_file_ops(), base.header_file, &flags, 1,
                     record_start(position) + static_cast<off_t>(header_field::flags_at));
}

/// Writes changes[from] up to (not including) the returned index: those whose records lie
/// within one run, read as they are, their flag bytes set, and written back whole.
std::size_t write_run(const MessageBase& base, const std::vector<FlagChange>& changes, std::size_t from,
                      std::vector<std::uint8_t>& run, bool& ok) {
    const unsigned first = changes[from].position;
    std::size_t end = from;
    while (end < changes.size() && changes[end].position < first + records_per_write) ++end;
    const unsigned last = changes[end - 1].position;
    const std::size_t size = static_cast<std::size_t>(last - first + 1) * header_record_size;
    run.resize(size);
    const ssize_t got = read_fully(system_file_ops(), base.header_file, run.data(), size, record_start(first));
    if (got != static_cast<ssize_t>(size)) {
        if (got >= 0) errno = EIO;
        ok = false;
        return from;
    }
    for (std::size_t i = from; i < end; ++i)
        run[(changes[i].position - first) * header_record_size + header_field::flags_at] = changes[i].new_flags;
    ok = write_all(system_file_ops(), base.header_file, run.data(), size, record_start(first));
    return ok ? end : from;
}

}  // namespace

void write_flag_changes(MessageBase& base, std::vector<FlagChange> changes) {
    std::sort(changes.begin(), changes.end(),
              [](const FlagChange& a, const FlagChange& b) { return a.position < b.position; });
    std::vector<std::uint8_t> run;
    std::size_t written = 0;
    bool ok = true;
    while (ok && written < changes.size()) written = write_run(base, changes, written, run, ok);
    if (ok && system_file_ops().sync(base.header_file) == 0) return;
    const int error = errno ? errno : EIO;
    // A run's write may have gone in part, so every flag goes back: under the lock a record
    // not yet written still holds its old flags, and writing them again changes nothing.
    for (const FlagChange& change : changes) write_flags(base, change.position, change.old_flags);
    system_file_ops().sync(base.header_file);
    throw UtilError(exit_status::unreadable, "Cannot write the header file " + base.header_path +
                                                 ": " + plain_reason(error) +
                                                 "; no mark was changed");
}
