// Carrying a board's late messages from the replaced files into the new pair.
#include "msgbase/compress_late_arrivals.h"

#include <sys/stat.h>

#include <cstring>
#include <vector>

#include "msgbase/file_holders.h"
#include "msgbase/file_io.h"

namespace {

constexpr int pauses_while_held = 1000;  // a second at a millisecond each

off_t size_of(int fd) {
    struct stat status;
    return fstat(fd, &status) == 0 ? status.st_size : 0;
}

/// Where the late messages' bodies are expected: each file's bodies follow one another from
/// where the copies left it, as a board appends them.
struct Cursors {
    off_t old_text = 0;
    off_t new_text = 0;
    off_t new_text_board_end = 0;  // the new text file's length before anything was carried
    unsigned next_record = 0;
};

/// Carries one record: its body already in the new text file, or read from the old one (as
/// far as it holds it) and appended.
bool carry_one(const MessageBase& old, MessageBase& fresh, MessageHeader header, Cursors& at,
               const CompressFileOps& ops) {
    const off_t offset = header.body_offset, length = header.body_length;
    FileFailure failure;
    const bool in_old = offset == at.old_text && offset + length <= size_of(old.text_file);
    if (!in_old && offset == at.new_text && offset + length <= at.new_text_board_end) {
        at.new_text += length;
        return append_record_for_body(fresh, header, failure, ops);
    }
    if (in_old) at.old_text += length;
    std::vector<std::uint8_t> body(static_cast<std::size_t>(length));
    const ssize_t got = read_fully(ops, old.text_file, body.data(), body.size(), offset);
    if (got < 0) return false;
    return append_stored_message(fresh, header, body.data(), static_cast<std::size_t>(got),
                                 failure, ops);
}

/// Carries every whole record the old header file holds past the ones already carried.
void carry_new_records(const MessageBase& old, MessageBase& fresh, Cursors& at,
                       const CompressFileOps& ops, CompressOutcome& outcome) {
    const auto records =
        static_cast<unsigned>(size_of(old.header_file) / static_cast<off_t>(header_record_size));
    if (records < at.next_record) return;
    const auto carry_run = [&](unsigned, const std::uint8_t* run, unsigned count) {
        for (unsigned i = 0; i < count; ++i) {
            HeaderBytes bytes;
            std::memcpy(bytes.data(), run + std::size_t{i} * header_record_size, bytes.size());
            const MessageHeader header = decode_header(bytes);
            if (header.flags & MSG_DELETED) continue;
            ++(carry_one(old, fresh, header, at, ops) ? outcome.carried_over : outcome.not_carried);
        }
        return true;
    };
    for_each_record_run(ops, old.header_file, at.next_record, records, carry_run);
    at.next_record = records + 1;
}

}  // namespace

void carry_late_arrivals(const MessageBase& old, MessageBase& fresh, const CopiedExtent& copied,
                         const CompressFileOps& ops, CompressOutcome& outcome) {
    Cursors at{copied.old_text_seen, copied.new_text_end, size_of(fresh.text_file),
               copied.records + 1};
    const std::vector<HeldFile> old_files =
        open_files({old.header_file, old.text_file}, {old.header_path, old.text_path});
    for (int pause = 0; pause < pauses_while_held; ++pause) {
        carry_new_records(old, fresh, at, ops, outcome);
        if (ops.find_holders(old_files, false).empty()) break;
        ops.pause();
    }
    // A board that closed the old files in the last pause wrote its message before.
    carry_new_records(old, fresh, at, ops, outcome);
}
