// Carrying a board's late messages from the replaced files into the new pair.
#include "msgbase/compress_late_arrivals.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "msgbase/file_holders.h"
#include "msgbase/file_io.h"

namespace {

constexpr int pauses_while_held = 1000;  // a second at a millisecond each
constexpr int rewrite_rounds = 3;

off_t size_of(int fd) {
    struct stat status;
    return fstat(fd, &status) == 0 ? status.st_size : 0;
}

/// A message carried into the new pair, as written there: its record (numbered from where
/// it went) and its body.
struct Carried {
    MessageHeader header;
    std::vector<std::uint8_t> body;
    bool body_ours = true;  // false: the board's own body, already in the new text file
};

/// Where the late messages' bodies are expected: each file's bodies follow one another from
/// where the copies left it, as a board appends them.
struct Cursors {
    off_t old_text = 0;
    off_t new_text = 0;
    unsigned next_record = 0;
    std::vector<Carried> carried;  // to be looked at once the board has let go of the new pair
};

/// Reads a body of the given length at offset; false when the file holds less.
bool read_body_at(int fd, off_t offset, std::size_t length, std::vector<std::uint8_t>& body,
                  const CompressFileOps& ops) {
    body.resize(length);
    return read_fully(ops, fd, body.data(), length, offset) == static_cast<ssize_t>(length);
}

/// Moves the new text file's cursor past the bodies carried there: the board's next body in
/// that file comes after them.
void skip_own_bodies(Cursors& at) {
    for (bool moved = true; moved;) {
        const auto own = std::find_if(at.carried.begin(), at.carried.end(), [&](const Carried& c) {
            return c.body_ours && c.header.body_offset == at.new_text && !c.body.empty();
        });
        moved = own != at.carried.end();
        if (moved) at.new_text += static_cast<off_t>(own->body.size());
    }
}

/// Carries one record: its body already in the new text file, or read from the old one (as
/// far as it holds it) and appended. A board body in the new text file is looked for at the
/// file's length now: the board may have written it after the carrying began.
bool carry_one(const MessageBase& old, MessageBase& fresh, MessageHeader header, Cursors& at,
               const CompressFileOps& ops) {
    const off_t offset = header.body_offset, length = header.body_length;
    FileFailure failure;
    Carried carried;
    const bool in_old = offset == at.old_text && offset + length <= size_of(old.text_file);
    skip_own_bodies(at);
    if (!in_old && offset == at.new_text && offset + length <= size_of(fresh.text_file)) {
        at.new_text += length;
        carried.body_ours = false;
        if (!read_body_at(fresh.text_file, offset, static_cast<std::size_t>(length), carried.body,
                          ops) ||
            !append_record_for_body(fresh, header, failure, ops))
            return false;
    } else {
        if (in_old) at.old_text += length;
        std::vector<std::uint8_t>& body = carried.body;
        body.resize(static_cast<std::size_t>(length));
        const ssize_t got = read_fully(ops, old.text_file, body.data(), body.size(), offset);
        if (got < 0) return false;
        body.resize(static_cast<std::size_t>(got));
        if (!append_stored_message(fresh, header, body.data(), body.size(), failure, ops))
            return false;
    }
    carried.header = header;
    at.carried.push_back(std::move(carried));
    return true;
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

/// Waits (up to a second) for a moment when no other program holds the files open.
void wait_until_let_go(const std::vector<HeldFile>& files, const CompressFileOps& ops) {
    for (int pause = 0; pause < pauses_while_held; ++pause) {
        if (ops.find_holders(files, false).empty()) return;
        ops.pause();
    }
}

/// True when the new pair still holds the carried message where it was written.
bool still_there(const MessageBase& fresh, const Carried& carried, const CompressFileOps& ops) {
    const HeaderBytes record = encode_header(carried.header);
    HeaderBytes found;
    std::vector<std::uint8_t> body;
    const off_t record_at =
        static_cast<off_t>(carried.header.number - 1) * static_cast<off_t>(header_record_size);
    return read_fully(ops, fresh.header_file, found.data(), found.size(), record_at) ==
               static_cast<ssize_t>(found.size()) &&
           found == record &&
           read_body_at(fresh.text_file, carried.header.body_offset, carried.body.size(), body,
                        ops) &&
           body == carried.body;
}

/// A board that sought the end of the new header file before a carried record was appended,
/// and wrote after it, wrote its own record over ours: the board may have been held up for
/// milliseconds between the two calls, longer than the append's own look back. Once no other
/// program holds the new pair open, any such write has been made; what it went over is
/// appended again, and looked at again in the same way.
void keep_carried(MessageBase& fresh, Cursors& at, const CompressFileOps& ops,
                  CompressOutcome& outcome) {
    const std::vector<HeldFile> new_files =
        open_files({fresh.header_file, fresh.text_file}, {fresh.header_path, fresh.text_path});
    for (int round = 0; round < rewrite_rounds && !at.carried.empty(); ++round) {
        wait_until_let_go(new_files, ops);
        std::vector<Carried> written_over;
        for (Carried& carried : at.carried)
            if (!still_there(fresh, carried, ops)) written_over.push_back(std::move(carried));
        at.carried.clear();
        for (Carried& carried : written_over) {
            FileFailure failure;
            if (append_stored_message(fresh, carried.header, carried.body.data(),
                                      carried.body.size(), failure, ops))
                at.carried.push_back(std::move(carried));
            else
                --outcome.carried_over, ++outcome.not_carried;
        }
    }
}

}  // namespace

void carry_late_arrivals(const MessageBase& old, MessageBase& fresh, const CopiedExtent& copied,
                         const CompressFileOps& ops, CompressOutcome& outcome) {
    Cursors at{copied.old_text_seen, copied.new_text_end, copied.records + 1, {}};
    const std::vector<HeldFile> old_files =
        open_files({old.header_file, old.text_file}, {old.header_path, old.text_path});
    for (int pause = 0; pause < pauses_while_held; ++pause) {
        carry_new_records(old, fresh, at, ops, outcome);
        if (ops.find_holders(old_files, false).empty()) break;
        ops.pause();
    }
    // A board that closed the old files in the last pause wrote its message before.
    carry_new_records(old, fresh, at, ops, outcome);
    keep_carried(fresh, at, ops, outcome);
}
