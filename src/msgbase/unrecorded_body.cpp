/*
 * Decides whether bytes at the end of the old text file may still get a record.
 * body_awaiting_record makes the cheap checks first, size and then age, and only then has
 * text_past_records read headers. The caller's RecordedBodies carries progress between calls: end
 * keeps the furthest body end seen, and walked says where the next walk resumes.
 */
#include "msgbase/unrecorded_body.h"

#include <sys/stat.h>

#include <algorithm>

#include "msgbase/file_io.h"

void note_recorded(RecordedBodies& recorded, const MessageHeader& header) {
    // Widened before adding, so the sum is made in off_t; max lets records come in any order.
    recorded.end = std::max(recorded.end, off_t{header.body_offset} + header.body_length);
}

namespace {

/// True when the file changed less than record_waited_for_ms before now.
bool written_lately(const CompressFileOps& ops, int fd) {
    struct stat status;
    if (ops.status(fd, status) != 0) return false;
    const timespec now = ops.wall_clock();
    // Written at 9.9 s and now 10.2 s: 1000 - 700 = 300 ms. A time ahead of the clock comes out
    // negative and counts as lately.
    const long long since_ms = (static_cast<long long>(now.tv_sec) - status.st_mtim.tv_sec) * 1000 +
                               (now.tv_nsec - status.st_mtim.tv_nsec) / 1000000;
    return since_ms < record_waited_for_ms;
}

/// True when the old header file's records, walked as far as needed, leave the text file's
/// end past every body they point at.
bool text_past_records(const MessageBase& old, RecordedBodies& recorded, off_t text,
                       const CompressFileOps& ops) {
    const off_t size = file_size_looked_twice(ops, old.header_file);
    if (size < 0) return false;
    const auto records = static_cast<unsigned>(size / static_cast<off_t>(header_record_size));
    const auto note = [&](unsigned, const HeaderBytes&, const MessageHeader& header) {
        note_recorded(recorded, header);
        return true;
    };
    // Noting the last record leaves walked alone, so the walk below may meet it again, harmlessly.
    if (records > recorded.walked &&
        for_each_header(ops, old.header_file, records, records, note) == RunsEnd::read_failed)
        return false;
    if (text <= recorded.end) return false;
    const auto walk = [&](unsigned position, const HeaderBytes& bytes,
                          const MessageHeader& header) {
        // Set before the stop test, so a walk cut short resumes after this record.
        recorded.walked = position;
        return note(position, bytes, header) && text > recorded.end;
    };
    return for_each_header(ops, old.header_file, recorded.walked + 1, records, walk) !=
               RunsEnd::read_failed &&
           text > recorded.end;
}

}  // namespace

bool body_awaiting_record(const MessageBase& old, RecordedBodies& recorded,
                          const CompressFileOps& ops) {
    const off_t text = file_size_looked_twice(ops, old.text_file);
    return text > recorded.end && written_lately(ops, old.text_file) &&
           text_past_records(old, recorded, text, ops);
}
