// Carrying a board's late messages from the replaced files into the new pair.
#include "msgbase/compress_late_arrivals.h"

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "msgbase/base_lock.h"
#include "msgbase/file_holders.h"
#include "msgbase/file_io.h"
#include "msgbase/let_go.h"
#include "msgbase/look_again.h"
#include "msgbase/unrecorded_body.h"

namespace {

/// A file's size, looked at again once when a look fails, as an append does; -1 when the
/// second fails too (every comparison with a place in the file is then false).
off_t size_of(int fd, const CompressFileOps& ops) {
    return file_size_looked_twice(ops, fd);
}

/// A message carried into the new pair, as written there: its record (numbered from where
/// it went) and its body.
struct Carried {
    MessageHeader header;
    std::vector<std::uint8_t> body;
    bool body_ours = true;  // false: the board's own body, already in the new text file
    bool in_place = false;  // the board's own record, given its body at the new text's end
};

/// Where the late messages' bodies are expected: each file's bodies follow one another from
/// where the copies left it, as a board appends them.
struct Cursors {
    off_t old_text = 0;
    off_t new_text = 0;
    unsigned next_record = 0;
    std::vector<Carried> carried;  // to be looked at once the board has let go of the new pair
    CopiedExtent copied;
    std::map<unsigned, HeaderBytes> ours;  // the new header file's records written here
    std::set<unsigned> judged;             // the board's records in it already looked at
    LetGoWatch watch;                      // the screen's waiter, which may stop the waiting
    RecordedBodies recorded;               // how far records reach into the old text file
    bool unseen = false;  // the old header file's last look failed: its growth is not known
    unsigned unread = 0;  // records of its growth that the last read did not reach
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

/// True when the bytes of a carried body in the new text file are no longer all its own:
/// a board that sought the file's end before the body went in wrote there after it.
bool written_over(const MessageBase& fresh, const Carried& carried, const CompressFileOps& ops) {
    return !holds_at(ops, fresh.text_file, carried.body.data(), carried.body.size(),
                     carried.header.body_offset);
}

/// True when a record from the old header file has its body in the new text file away from
/// the cursor: the old text file does not hold it there, or it lies over a carried body of
/// ours that a board wrote over (the board sought the end before our append, and wrote its
/// body after it).
bool board_body_in_new_text(const MessageBase& old, const MessageBase& fresh, off_t offset,
                            off_t length, const Cursors& at, const CompressFileOps& ops) {
    if (offset < at.copied.new_text_end || offset + length > size_of(fresh.text_file, ops))
        return false;
    if (offset + length > size_of(old.text_file, ops)) return true;
    return std::any_of(at.carried.begin(), at.carried.end(), [&](const Carried& c) {
        const off_t from = c.header.body_offset, to = from + static_cast<off_t>(c.body.size());
        return c.body_ours && from < offset + length && offset < to && written_over(fresh, c, ops);
    });
}

/// Remembers a record written into the new header file here, so that it is not taken for
/// a board's.
void note_ours(Cursors& at, const MessageHeader& header) {
    at.ours[header.number] = encode_header(header);
}

/// Carries one record: its body already in the new text file, or read from the old one (as
/// far as it holds it) and appended. A board body in the new text file is looked for at the
/// file's length now: the board may have written it after the carrying began.
bool carry_one(const MessageBase& old, MessageBase& fresh, MessageHeader header, Cursors& at,
               const CompressFileOps& ops) {
    const off_t offset = header.body_offset, length = header.body_length;
    FileFailure failure;
    Carried carried;
    const bool in_old = offset == at.old_text && offset + length <= size_of(old.text_file, ops);
    skip_own_bodies(at);
    const bool at_cursor =
        offset == at.new_text && offset + length <= size_of(fresh.text_file, ops);
    if (!in_old && (at_cursor || board_body_in_new_text(old, fresh, offset, length, at, ops))) {
        at.new_text = std::max(at.new_text, offset + length);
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
    note_ours(at, header);
    at.carried.push_back(std::move(carried));
    return true;
}

/// Carries every whole record the old header file holds past the ones already carried.
void carry_new_records(const MessageBase& old, MessageBase& fresh, Cursors& at,
                       const CompressFileOps& ops, LateArrivals& outcome) {
    const off_t size = size_of(old.header_file, ops);
    at.unseen = size < 0;
    const auto records =
        static_cast<unsigned>(std::max<off_t>(size, 0) / static_cast<off_t>(header_record_size));
    if (at.unseen) return;
    at.unread = 0;
    if (records < at.next_record) return;
    const auto carry = [&](unsigned position, const HeaderBytes&, const MessageHeader& header) {
        if (!(header.flags & MSG_DELETED))
            ++(carry_one(old, fresh, header, at, ops) ? outcome.carried_over : outcome.not_carried);
        at.next_record = position + 1;
        return true;
    };
    // A read that fails is taken again at the next look, from the first record not reached.
    for_each_header(ops, old.header_file, at.next_record, records, carry);
    at.unread = records + 1 - at.next_record;
}

/// A record of the new header file past the copies, with where it lies.
struct TailRecord {
    unsigned position = 0;
    MessageHeader header;
    bool ours = false;
};

std::vector<TailRecord> new_records_past_copies(const MessageBase& fresh, const Cursors& at,
                                                const CompressFileOps& ops) {
    std::vector<TailRecord> tail;
    const auto records = static_cast<unsigned>(size_of(fresh.header_file, ops) /
                                               static_cast<off_t>(header_record_size));
    const auto keep = [&](unsigned position, const HeaderBytes& bytes,
                          const MessageHeader& header) {
        const auto mine = at.ours.find(position);
        tail.push_back({position, header, mine != at.ours.end() && mine->second == bytes});
        return true;
    };
    for_each_header(ops, fresh.header_file, at.copied.new_records + 1, records, keep);
    return tail;
}

bool bodies_overlap(const MessageHeader& a, const MessageHeader& b) {
    const off_t a_end = off_t{a.body_offset} + a.body_length;
    const off_t b_end = off_t{b.body_offset} + b.body_length;
    return a.body_length > 0 && b.body_length > 0 && a.body_offset < b_end && b.body_offset < a_end;
}

/// True when the new text file's bytes at a board record's place are not its body: the file
/// does not reach that far, the copies' bytes lie there, or a carried body of ours or the body
/// of a record the board wrote after it (its next one, into the new text file).
bool place_not_its_own(const MessageBase& fresh, const std::vector<TailRecord>& tail,
                       std::size_t index, const Cursors& at, const CompressFileOps& ops) {
    const MessageHeader& header = tail[index].header;
    if (off_t{header.body_offset} + header.body_length > size_of(fresh.text_file, ops) ||
        off_t{header.body_offset} < at.copied.new_text_end)
        return true;
    for (std::size_t other = 0; other < tail.size(); ++other)
        if (other != index && (tail[other].ours || other > index) &&
            bodies_overlap(header, tail[other].header))
            return true;
    return false;
}

/// A board that opened the old text file before the first rename and the header file after
/// the second wrote its body into the old file (into its growth, or before the copy began,
/// with no record pointing at it yet, so that the copy left it out) and its record into the
/// new header file, pointing at bytes there that are not its own. Such a record is given its
/// body, read from the old file, at the new text file's end, rewritten in place.
void mend_split_records(const MessageBase& old, MessageBase& fresh, Cursors& at,
                        const CompressFileOps& ops, LateArrivals& outcome) {
    std::vector<TailRecord> tail = new_records_past_copies(fresh, at, ops);
    for (std::size_t i = 0; i < tail.size(); ++i) {
        TailRecord& record = tail[i];
        if (record.ours || !at.judged.insert(record.position).second) continue;
        const off_t offset = record.header.body_offset, length = record.header.body_length;
        if (length == 0 || offset + length > size_of(old.text_file, ops) ||
            !place_not_its_own(fresh, tail, i, at, ops))
            continue;
        Carried carried;
        if (!read_body_at(old.text_file, offset, static_cast<std::size_t>(length), carried.body,
                          ops) ||
            holds_at(ops, fresh.text_file, carried.body.data(), carried.body.size(), offset))
            continue;
        carried.header = record.header;
        carried.header.number = static_cast<std::uint16_t>(record.position);
        carried.in_place = true;
        FileFailure failure;
        if (!move_body_to_end(fresh, carried.header, carried.body.data(), carried.body.size(),
                              failure, ops)) {
            ++outcome.not_carried;
            continue;
        }
        ++outcome.carried_over;
        note_recorded(at.recorded, record.header);
        record.header = carried.header;
        record.ours = true;
        note_ours(at, carried.header);
        at.carried.push_back(std::move(carried));
    }
}

/// True when the carried message's record is still in its place in the new header file.
bool record_kept(const MessageBase& fresh, const Carried& carried, const CompressFileOps& ops) {
    const HeaderBytes record = encode_header(carried.header);
    const off_t at =
        static_cast<off_t>(carried.header.number - 1) * static_cast<off_t>(header_record_size);
    return holds_at(ops, fresh.header_file, record.data(), record.size(), at);
}

/// Writes a carried message again where a board wrote over it: a record still in its place
/// is given its body again at the text file's end (else it would point at the board's
/// bytes); a record written over is appended anew, for its body where that is still whole.
bool write_again(MessageBase& fresh, Carried& carried, Cursors& at, const CompressFileOps& ops) {
    FileFailure failure;
    const bool written =
        write_lost_part(fresh, carried.header, carried.body.data(), carried.body.size(),
                        carried.in_place || record_kept(fresh, carried, ops),
                        !written_over(fresh, carried, ops), failure, ops);
    if (written) note_ours(at, carried.header);
    return written;
}

/// True when the new pair still holds the carried message where it was written.
bool still_there(const MessageBase& fresh, const Carried& carried, const CompressFileOps& ops) {
    return record_kept(fresh, carried, ops) && !written_over(fresh, carried, ops);
}

/// A board that sought the end of the new header file before a carried record was appended,
/// and wrote after it, wrote its own record over ours: the board may have been held up for
/// milliseconds between the two calls, longer than the append's own look back. Once no other
/// program holds the new pair open, any such write has been made; what it went over is
/// appended again, and looked at again in the same way.
void keep_carried(const MessageBase& old, MessageBase& fresh, Cursors& at,
                  const CompressFileOps& ops, LateArrivals& outcome) {
    const std::vector<HeldFile> new_files =
        open_files({fresh.header_file, fresh.text_file}, {fresh.header_path, fresh.text_path}, ops);
    look_again(look_limits::rewrites, 0, ops, [&](bool) {
        if (at.carried.empty()) return Look::settled;
        wait_until_let_go(new_files, ops, &at.watch);
        mend_split_records(old, fresh, at, ops, outcome);
        std::vector<Carried> written_over;
        for (Carried& carried : at.carried)
            if (!still_there(fresh, carried, ops)) written_over.push_back(std::move(carried));
        at.carried.clear();
        for (Carried& carried : written_over) {
            if (write_again(fresh, carried, at, ops))
                at.carried.push_back(std::move(carried));
            else
                --outcome.carried_over, ++outcome.not_carried;
        }
        return Look::rewritten;
    });
}

/// A board that writes one file at a time may have put its body at the old text file's end
/// (before the first rename, or before the copy began) and not yet its record, which will go
/// into the new header file pointing at the old file's bytes. Only when the old text file
/// reaches past every body a record accounts for, the carrying waits for that record (the
/// screen's waiter told, Esc stops), carrying and mending what arrives, until none is
/// missing. A body whose record does not come within the wait is no message yet and stays
/// out, as a board cut off between its two writes leaves one.
void await_missing_records(const MessageBase& old, Cursors& at, const CompressFileOps& ops,
                           const std::function<void()>& carry_all) {
    for (int pause = 0;
         pause < look_limits::pauses_for_a_late_record &&
         body_awaiting_record(old, at.recorded, ops) && pause_for_record(ops, &at.watch);
         ++pause)
        carry_all();
}

/// How many messages a board may have written into the old pair since the last look: the
/// old header file's records past the copied ones, or one for a text file grown with no record
/// there (its record may have gone into the new header file); one where a size cannot be
/// looked at.
unsigned late_in_old_pair(const MessageBase& old, const CopiedExtent& copied,
                          const CompressFileOps& ops) {
    const off_t header = size_of(old.header_file, ops), text = size_of(old.text_file, ops);
    if (header < 0 || text < 0) return 1;
    const auto records = static_cast<unsigned>(header / static_cast<off_t>(header_record_size));
    if (records > copied.records) return records - copied.records;
    return text > copied.old_text_seen ? 1 : 0;
}

}  // namespace

void carry_late_arrivals(const MessageBase& old, MessageBase& fresh, const CopiedExtent& copied,
                         const CompressFileOps& ops, LateArrivals& outcome) {
    Cursors at;
    at.old_text = copied.old_text_seen;
    at.new_text = copied.new_text_end;
    at.next_record = copied.records + 1;
    at.copied = copied;
    const std::vector<HeldFile> old_files =
        open_files({old.header_file, old.text_file}, {old.header_path, old.text_path}, ops);
    const auto carry_all = [&] {
        carry_new_records(old, fresh, at, ops, outcome);
        mend_split_records(old, fresh, at, ops, outcome);
    };
    at.watch.waiter = old.lock_waiter;
    for (int pause = 0; pause < look_limits::pauses_while_held; ++pause) {
        carry_all();
        // A failed look is not "nothing new": looked at again after a pause.
        const bool held = pause_while_held(old_files, ops, &at.watch);
        if (!held && !at.unseen && at.unread == 0) break;
        if (!held) ops.pause();
    }
    // A board that closed the old files in the last pause wrote its message before.
    carry_all();
    await_missing_records(old, at, ops, carry_all);
    // Still not looked at or read: what the board may have written there is counted as not
    // carried (a deleted record among those not read counts too).
    if (at.unseen) ++outcome.not_carried;
    outcome.not_carried += at.unread;
    keep_carried(old, fresh, at, ops, outcome);
    mend_split_records(old, fresh, at, ops, outcome);
    if (at.watch.waited) at.watch.waiter->stop_waiting();
}

void keep_late_in_old_pair(const MessageBase& old, const CopiedExtent& copied,
                           const CompressFileOps& ops, LateArrivals& outcome) {
    // Start-up has nothing left to finish once both renames are made: the old handles are the
    // last that reach what a board wrote into the old files.
    outcome.not_carried = late_in_old_pair(old, copied, ops);
    if (outcome.not_carried > 0)
        outcome.old_pair_kept = keep_old_pair(old, outcome.not_carried, ops);
}

bool take_new_pair(MessageBase& base, const CopiedExtent& copied, const CompressFileOps& ops,
                   LateArrivals& outcome, FileFailure& failure) {
    MessageBase fresh = base;
    if (!open_message_base(fresh, failure, ops)) {
        keep_late_in_old_pair(base, copied, ops, outcome);
        close_message_base(base, ops);
        return false;
    }
    carry_late_arrivals(base, fresh, copied, ops, outcome);
    // The old handles are the last that reach what was not carried: copied before they go.
    if (outcome.not_carried > 0)
        outcome.old_pair_kept = keep_old_pair(base, outcome.not_carried, ops);
    // Let go of by the outcome, so that a caller can show the new pair first.
    outcome.replaced_files =
        std::make_shared<const ReplacedFiles>(base.header_file, base.text_file, ops);
    base = fresh;
    return true;
}
