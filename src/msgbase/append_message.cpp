// Appending a new message so that a failure at any step leaves both files as they were.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <vector>

#include "msgbase/base_lock.h"
#include "msgbase/file_io.h"
#include "msgbase/let_go.h"
#include "msgbase/look_again.h"
#include "msgbase/message_base.h"

namespace {

/// A failed file call on the file it was writing.
FileFailure failure(const std::string& path, int code) {
    return call_failure(code, path);
}

/// A new record carries zeros behind each text's NUL and in bytes 126-127.
void clean_new_record(MessageHeader& header) {
    set_header_text(header.to, std::string(header_text(header.to)));
    set_header_text(header.from, std::string(header_text(header.from)));
    set_header_text(header.re, std::string(header_text(header.re)));
    header.unused = {};
}

/// Where the new body went, and where the record went with what it covered there.
struct Placement {
    off_t body_at = -1;  // -1 until a byte of the body is written
    std::size_t body_length = 0;
    off_t header_length = 0;  // the header file's length just before the record's write
    off_t record_at = -1;     // -1 until a byte of the record is written
    std::size_t record_bytes = header_record_size;  // a run's records: one per message
    HeaderBytes tail{};  // the bytes of a partial record at record_at, put back on undo
    std::size_t tail_length = 0;
    bool record_only = false;  // the body was there already: not ours to take back
};

/// Cuts a file back to at, unless something was written behind our bytes (which end at ours)
/// since: those belong to another program, and ours then stay unreferenced.
void cut_back_if_ours(const FileOps& ops, int fd, off_t at, off_t ours) {
    const off_t now = file_size(ops, fd);
    if (now >= 0 && now <= ours) ops.truncate(fd, at);
}

/// Takes our bytes back after a failure, leaving anything another program appended.
void undo(const MessageBase& base, const Placement& placed, const FileOps& ops) {
    const int saved = errno;
    if (placed.record_at >= 0) {
        const off_t ours = placed.record_at + static_cast<off_t>(placed.record_bytes);
        cut_back_if_ours(ops, base.header_file, std::max(placed.header_length, placed.record_at),
                         ours);
        if (placed.tail_length > 0 && file_size(ops, base.header_file) == placed.header_length)
            write_all(ops, base.header_file, placed.tail.data(), placed.tail_length,
                      placed.record_at);
        ops.sync(base.header_file);
    }
    if (!placed.record_only && placed.body_at >= 0) {
        cut_back_if_ours(ops, base.text_file, placed.body_at,
                         placed.body_at + static_cast<off_t>(placed.body_length));
        ops.sync(base.text_file);
    }
    errno = saved;
}

bool text_file_too_long(off_t at, std::size_t body_length) {
    return static_cast<std::uint64_t>(at) + body_length > max_text_file_size ||
           static_cast<std::uint64_t>(at) >= max_text_file_size;
}

/// The body at the text file's end as the system finds it at the write, flushed.
bool write_body(MessageBase& base, const std::uint8_t* body, Placement& placed, const FileOps& ops,
                FileFailure& error) {
    const off_t end = file_size(ops, base.text_file);
    if (end < 0) {
        error = failure(base.text_path, errno);
        return false;
    }
    if (text_file_too_long(end, placed.body_length)) {
        error = refusal_failure(FileRefusal::text_file_too_long);
        return false;
    }
    if (!append_all(ops, base.text_file, body, placed.body_length, 1, placed.body_at) ||
        ops.sync(base.text_file) != 0) {
        error = failure(base.text_path, errno);
        undo(base, placed, ops);
        return false;
    }
    if (text_file_too_long(placed.body_at, placed.body_length)) {  // grown meanwhile
        error = refusal_failure(FileRefusal::text_file_too_long);
        undo(base, placed, ops);
        return false;
    }
    return true;
}

/// A partial record at the end is not a message: the new record goes over it, at the
/// boundary below, and its bytes are kept to put back.
bool write_over_partial_record(MessageBase& base, const HeaderBytes& record, Placement& placed,
                               const FileOps& ops) {
    placed.record_at = placed.header_length - placed.header_length % header_record_size;
    placed.tail_length = static_cast<std::size_t>(placed.header_length - placed.record_at);
    if (read_fully(ops, base.header_file, placed.tail.data(), placed.tail_length,
                   placed.record_at) != static_cast<ssize_t>(placed.tail_length))
        placed.tail_length = 0;
    return write_all(ops, base.header_file, record.data(), record.size(), placed.record_at);
}

/// Writes now over was, a record of ours at record_at, after a moment when no other program
/// held the files, later than the record's append: a board that sought the header file's end
/// before our append writes into this very slot, and a rewrite before it has written would go
/// under its record. Once it has let go, the slot is ours alone. False (errno 0) when was is
/// no longer there: a board's record is, and ours is to be appended anew.
bool rewrite_after_let_go(const MessageBase& base, off_t record_at, const HeaderBytes& was,
                          const HeaderBytes& now, const FileOps& ops) {
    if (!holds_at(ops, base.header_file, was.data(), was.size(), record_at))
        return errno = 0, false;
    return write_all(ops, base.header_file, now.data(), now.size(), record_at);
}

/// rewrite_after_let_go once no other program holds the files.
bool rewrite_own_record(const MessageBase& base, off_t record_at, const HeaderBytes& was,
                        const HeaderBytes& now, const FileOps& ops) {
    wait_until_let_go(base, ops);
    return rewrite_after_let_go(base, record_at, was, now, ops);
}

/// The record at the header file's end as the system finds it at the write; numbered from
/// where it went (rewritten in place when a board's record came in just before it).
bool place_record(MessageBase& base, MessageHeader& header, Placement& placed, const FileOps& ops) {
    HeaderBytes record = encode_header(header);
    if (placed.header_length % static_cast<off_t>(header_record_size) != 0)
        return write_over_partial_record(base, record, placed, ops);
    if (!append_all(ops, base.header_file, record.data(), record.size(), header_record_size,
                    placed.record_at))
        return false;
    const off_t number = placed.record_at / static_cast<off_t>(header_record_size) + 1;
    if (number == header.number) return true;
    if (number > max_message_count) return errno = EFBIG, false;
    header.number = static_cast<std::uint16_t>(number);
    // Where a board's record went over ours first, ours is found missing and appended anew.
    return rewrite_own_record(base, placed.record_at, record, encode_header(header), ops) ||
           errno == 0;
}

/// The record after the body's flush, numbered from the header file as it is then, flushed.
bool write_record(MessageBase& base, MessageHeader& header, Placement& placed, const FileOps& ops,
                  FileFailure& error) {
    placed.header_length = file_size(ops, base.header_file);
    if (placed.header_length < 0) {
        error = failure(base.header_path, errno);
        undo(base, placed, ops);
        return false;
    }
    const off_t records = placed.header_length / static_cast<off_t>(header_record_size);
    if (records >= max_message_count) {
        error = refusal_failure(FileRefusal::base_full);
        undo(base, placed, ops);
        return false;
    }
    header.number = static_cast<std::uint16_t>(records + 1);
    header.body_offset = static_cast<std::uint32_t>(placed.body_at);
    header.body_length = static_cast<std::uint16_t>(placed.body_length);
    if (!place_record(base, header, placed, ops) || ops.sync(base.header_file) != 0) {
        error = failure(base.header_path, errno);
        undo(base, placed, ops);
        return false;
    }
    base.message_count = header.number;
    return true;
}

/// A board that seeks to the end and then writes can write over bytes appended between its
/// two calls: a body or record of ours written over is written again, and the record made to
/// point at the body's new place.
bool still_ours(MessageBase& base, MessageHeader& header, const std::uint8_t* body,
                Placement& placed, const FileOps& ops, FileFailure& error) {
    return look_again(look_limits::rewrites, 0, ops, [&](bool) {
        const bool body_kept =
            holds_at(ops, base.text_file, body, placed.body_length, placed.body_at);
        const HeaderBytes record = encode_header(header);
        const bool record_kept =
            holds_at(ops, base.header_file, record.data(), record.size(), placed.record_at);
        if (body_kept && record_kept) return Look::settled;
        if (!body_kept && !write_body(base, body, placed, ops, error)) return Look::failed;
        header.body_offset = static_cast<std::uint32_t>(placed.body_at);
        if (record_kept) {
            const bool rewritten =
                rewrite_own_record(base, placed.record_at, record, encode_header(header), ops);
            if (rewritten ? ops.sync(base.header_file) != 0 : errno != 0) {
                error = failure(base.header_path, errno);
                return Look::failed;
            }
            if (rewritten) return Look::rewritten;
        }
        return write_record(base, header, placed, ops, error) ? Look::rewritten : Look::failed;
    });
}

/// The run's records numbered from first, each pointing at its body among the run's bodies
/// written back to back from body_at.
std::vector<std::uint8_t> run_records(std::span<StoredMessage> run, off_t body_at, off_t first) {
    std::vector<std::uint8_t> records(run.size() * header_record_size);
    off_t offset = body_at;
    for (std::size_t i = 0; i < run.size(); ++i) {
        MessageHeader& header = run[i].header;
        header.number = static_cast<std::uint16_t>(first + static_cast<off_t>(i));
        header.body_offset = static_cast<std::uint32_t>(offset);
        header.body_length = static_cast<std::uint16_t>(run[i].body.size());
        offset += static_cast<off_t>(run[i].body.size());
        const HeaderBytes bytes = encode_header(header);
        std::copy(bytes.begin(), bytes.end(),
                  records.begin() + static_cast<std::ptrdiff_t>(i * header_record_size));
    }
    return records;
}

/// The run's records numbered again from first where they landed, each only where it still
/// holds the bytes first written: a board's record written over one of ours stays. One
/// moment without holders after the run's append serves every record of it.
bool renumber_run_records(MessageBase& base, std::span<StoredMessage> run, const Placement& placed,
                          std::vector<std::uint8_t>& written, off_t first, const FileOps& ops) {
    const auto renumbered = run_records(run, placed.body_at, first);
    wait_until_let_go(base, ops);
    for (std::size_t at = 0; at < written.size(); at += header_record_size) {
        HeaderBytes was, now;
        std::copy_n(written.begin() + static_cast<std::ptrdiff_t>(at), header_record_size,
                    was.begin());
        std::copy_n(renumbered.begin() + static_cast<std::ptrdiff_t>(at), header_record_size,
                    now.begin());
        if (!rewrite_after_let_go(base, placed.record_at + static_cast<off_t>(at), was, now, ops) &&
            errno != 0)
            return false;
    }
    written = renumbered;
    return true;
}

/// The run's records at the header file's end in one append, renumbered from where they
/// landed when a board's record came in just before them, flushed. False on a partial
/// record at the end (error left empty: the caller appends one by one) or a failure.
bool place_run_records(MessageBase& base, std::span<StoredMessage> run, Placement& placed,
                       const FileOps& ops, FileFailure& error) {
    placed.header_length = file_size(ops, base.header_file);
    if (placed.header_length < 0) {
        error = failure(base.header_path, errno);
        return false;
    }
    if (placed.header_length % static_cast<off_t>(header_record_size) != 0) return false;
    const off_t records = placed.header_length / static_cast<off_t>(header_record_size);
    if (records + static_cast<off_t>(run.size()) > max_message_count) {
        error = refusal_failure(FileRefusal::run_past_limit);
        return false;
    }
    placed.record_bytes = run.size() * header_record_size;
    auto bytes = run_records(run, placed.body_at, records + 1);
    if (!append_all(ops, base.header_file, bytes.data(), bytes.size(), header_record_size,
                    placed.record_at)) {
        error = failure(base.header_path, errno);
        return false;
    }
    const off_t first = placed.record_at / static_cast<off_t>(header_record_size) + 1;
    if (first != records + 1) {
        if (first + static_cast<off_t>(run.size()) - 1 > max_message_count) {
            error = failure(base.header_path, EFBIG);
            return false;
        }
        if (!renumber_run_records(base, run, placed, bytes, first, ops)) {
            error = failure(base.header_path, errno);
            return false;
        }
    }
    if (ops.sync(base.header_file) != 0) {
        error = failure(base.header_path, errno);
        return false;
    }
    return true;
}

/// Whether every message of a run numbered one after another, its bodies back to back, is
/// in place: the records read and compared at once, the bodies a block at a time, not a read
/// for each record and body.
bool run_kept_whole(const MessageBase& base, std::span<StoredMessage> messages,
                    const FileOps& ops) {
    std::vector<std::uint8_t> records;
    std::vector<std::span<const std::uint8_t>> bodies;
    records.reserve(messages.size() * header_record_size);
    bodies.reserve(messages.size());
    for (std::size_t i = 0; i < messages.size(); ++i) {
        const MessageHeader& header = messages[i].header;
        const bool follows = i == 0 || (header.number == messages[i - 1].header.number + 1 &&
                                        header.body_offset == messages[i - 1].header.body_offset +
                                                                  messages[i - 1].body.size());
        if (!follows) return false;
        const HeaderBytes record = encode_header(header);
        records.insert(records.end(), record.begin(), record.end());
        bodies.push_back(messages[i].body);
    }
    const MessageHeader& first = messages.front().header;
    return holds_at(
               ops, base.header_file, records.data(), records.size(),
               static_cast<off_t>(first.number - 1) * static_cast<off_t>(header_record_size)) &&
           holds_pieces_at(ops, base.text_file, bodies, first.body_offset);
}

/// What a board that sought the end before our writes wrote over: each message of the run
/// whose body or record is no longer ours is appended again on its own, as one message is.
/// One read of the run's records and bodies (these a block at a time) says which.
bool keep_run(MessageBase& base, std::span<StoredMessage> run, const Placement& placed,
              const FileOps& ops, FileFailure& error) {
    std::vector<std::uint8_t> records(placed.record_bytes);
    const bool records_read = read_fully(ops, base.header_file, records.data(), records.size(),
                                         placed.record_at) == static_cast<ssize_t>(records.size());
    std::vector<std::span<const std::uint8_t>> bodies;
    bodies.reserve(run.size());
    for (const StoredMessage& message : run) bodies.push_back(message.body);
    const std::vector<bool> bodies_kept =
        pieces_held_at(ops, base.text_file, bodies, placed.body_at);
    for (std::size_t i = 0; i < run.size(); ++i) {
        const auto body = run[i].body;
        const HeaderBytes record = encode_header(run[i].header);
        const bool kept =
            records_read && bodies_kept[i] &&
            std::equal(record.begin(), record.end(),
                       records.begin() + static_cast<std::ptrdiff_t>(i * header_record_size));
        if (kept) continue;
        Placement one;
        one.body_at = static_cast<off_t>(run[i].header.body_offset);
        one.body_length = body.size();
        one.record_at = placed.record_at + static_cast<off_t>(i * header_record_size);
        if (!still_ours(base, run[i].header, body.data(), one, ops, error)) return false;
    }
    return true;
}

/// A board that sought an end before our write and was held up past our look back writes
/// over our record or body after it. Once no other program holds the files, any such write
/// has been made: each message is looked at again, and written again where it was written
/// over, until a look after a moment without holders finds every one whole.
bool keep_saved(MessageBase& base, std::span<StoredMessage> messages, FileFailure& error,
                const FileOps& ops) {
    return look_again(look_limits::rewrites, 0, ops, [&](bool) {
        wait_until_let_go(base, ops);
        if (messages.size() > 1 && run_kept_whole(base, messages, ops)) return Look::settled;
        bool all_kept = true;
        for (StoredMessage& message : messages) {
            MessageHeader& header = message.header;
            const HeaderBytes record = encode_header(header);
            const off_t record_at =
                static_cast<off_t>(header.number - 1) * static_cast<off_t>(header_record_size);
            const bool record_kept =
                holds_at(ops, base.header_file, record.data(), record.size(), record_at);
            const bool body_kept = holds_at(ops, base.text_file, message.body.data(),
                                            message.body.size(), header.body_offset);
            if (record_kept && body_kept) continue;
            all_kept = false;
            if (!write_lost_part(base, header, message.body.data(), message.body.size(),
                                 record_kept, body_kept, error, ops))
                return Look::failed;
        }
        return all_kept ? Look::settled : Look::rewritten;
    });
}

/// The run's bodies back to back: where the caller holds them so already (an import reads a
/// run into one buffer), as they lie; else put together in joined.
std::span<const std::uint8_t> run_bodies(std::span<const StoredMessage> run,
                                         std::vector<std::uint8_t>& joined) {
    std::size_t length = 0;
    bool back_to_back = true;
    for (const StoredMessage& message : run) {
        back_to_back = back_to_back && (message.body.empty() || length == 0 ||
                                        message.body.data() == run.front().body.data() + length);
        length += message.body.size();
    }
    if (back_to_back && !run.front().body.empty()) return {run.front().body.data(), length};
    joined.reserve(length);
    for (const StoredMessage& message : run)
        joined.insert(joined.end(), message.body.begin(), message.body.end());
    return joined;
}

}  // namespace

namespace {

/// "aa/bb/cc" of three numbers, each of two digits at least: by hand where each has two (an
/// mbox import stamps every mail), else as printf writes them.
std::string three_numbers(int a, int b, int c, char between) {
    const auto two_digits = [](int n) { return n >= 0 && n <= 99; };
    if (!two_digits(a) || !two_digits(b) || !two_digits(c)) {
        char text[64];
        if (between == '/')
            std::snprintf(text, sizeof text, "%02d/%02d/%02d", a, b, c);
        else
            std::snprintf(text, sizeof text, "%02d:%02d:%02d", a, b, c);
        return text;
    }
    const char text[] = {static_cast<char>('0' + a / 10), static_cast<char>('0' + a % 10), between,
                         static_cast<char>('0' + b / 10), static_cast<char>('0' + b % 10), between,
                         static_cast<char>('0' + c / 10), static_cast<char>('0' + c % 10)};
    return {text, sizeof text};
}

}  // namespace

void stamp_date_and_time(MessageHeader& header, const DateTime& now) {
    set_header_text(header.date, three_numbers(now.month, now.day, now.year % 100, '/'));
    set_header_text(header.time, three_numbers(now.hour, now.minute, now.second, ':'));
}

bool append_stored_run(MessageBase& base, std::span<StoredMessage> run, FileFailure& error,
                       const FileOps& ops) {
    if (run.empty()) return true;
    if (base.message_count + run.size() > max_message_count) {
        error = refusal_failure(FileRefusal::run_past_limit);
        return false;
    }
    std::vector<std::uint8_t> joined;
    const std::span<const std::uint8_t> bodies = run_bodies(run, joined);
    Placement placed;
    placed.body_length = bodies.size();
    // The bodies reach the disk before the records that point at them.
    if (!write_body(base, bodies.data(), placed, ops, error)) return false;
    if (!place_run_records(base, run, placed, ops, error)) {
        if (error.failed()) {
            undo(base, placed, ops);
            return false;
        }
        undo(base, placed, ops);  // a partial record at the end: one by one, over it first
        for (StoredMessage& message : run)
            if (!append_stored_message(base, message.header, message.body.data(),
                                       message.body.size(), error, ops))
                return false;
        return keep_saved(base, run, error, ops);
    }
    base.message_count = run.back().header.number;
    return keep_run(base, run, placed, ops, error) && keep_saved(base, run, error, ops);
}

bool append_stored_message(MessageBase& base, MessageHeader& header, const std::uint8_t* body,
                           std::size_t body_length, FileFailure& error, const FileOps& ops) {
    if (base.message_count >= max_message_count) {
        error = refusal_failure(FileRefusal::base_full);
        return false;
    }
    Placement placed;
    placed.body_length = body_length;
    // The body reaches the disk before the record that points at it.
    if (!write_body(base, body, placed, ops, error) ||
        !write_record(base, header, placed, ops, error))
        return false;
    return still_ours(base, header, body, placed, ops, error);
}

bool append_record_for_body(MessageBase& base, MessageHeader& header, FileFailure& error,
                            const FileOps& ops) {
    Placement placed;
    placed.body_at = header.body_offset;
    placed.body_length = header.body_length;
    placed.record_only = true;
    return write_record(base, header, placed, ops, error);
}

bool write_lost_part(MessageBase& base, MessageHeader& header, const std::uint8_t* body,
                     std::size_t body_length, bool record_kept, bool body_kept, FileFailure& error,
                     const FileOps& ops) {
    if (record_kept) return move_body_to_end(base, header, body, body_length, error, ops);
    if (body_kept) return append_record_for_body(base, header, error, ops);
    return append_stored_message(base, header, body, body_length, error, ops);
}

bool move_body_to_end(MessageBase& base, MessageHeader& header, const std::uint8_t* body,
                      std::size_t body_length, FileFailure& error, const FileOps& ops) {
    const off_t record_at =
        static_cast<off_t>(header.number - 1) * static_cast<off_t>(header_record_size);
    HeaderBytes was;
    if (read_fully(ops, base.header_file, was.data(), was.size(), record_at) !=
        static_cast<ssize_t>(was.size())) {
        error = failure(base.header_path, errno ? errno : EIO);
        return false;
    }
    for (int tries = 0; tries < look_limits::rewrites; ++tries) {
        Placement placed;
        placed.body_length = body_length;
        if (!write_body(base, body, placed, ops, error)) return false;
        // A board that sought the end before our body went in writes over it; once it has let
        // go it has written, and the record is pointed only at a body still ours.
        wait_until_let_go(base, ops);
        if (!holds_at(ops, base.text_file, body, body_length, placed.body_at)) continue;
        header.body_offset = static_cast<std::uint32_t>(placed.body_at);
        header.body_length = static_cast<std::uint16_t>(body_length);
        // The wait above came after the record's append too: the slot is ours alone.
        const bool rewritten =
            rewrite_after_let_go(base, record_at, was, encode_header(header), ops);
        if (rewritten ? ops.sync(base.header_file) != 0 : errno != 0) {
            error = failure(base.header_path, errno);
            return false;
        }
        // Where a board's record went into the slot meanwhile, a record for the body just
        // written goes at the end (the body again would leave these bytes to no message).
        return rewritten || append_record_for_body(base, header, error, ops);
    }
    error = failure(base.text_path, EIO);
    return false;
}

bool append_message(MessageBase& base, MessageHeader& header, const TextGrid& grid,
                    const DateTime& now, FileFailure& error, const FileOps& ops) {
    // Held to the end, so another instance's append or Compress cannot come in between.
    const BaseWriteLock lock(base, ops);
    if (!lock.held()) {
        error = lock.failure(base.header_path);
        return false;
    }
    stamp_date_and_time(header, now);
    clean_new_record(header);
    // Packed in a copy, so the caller still holds the text when the append fails.
    TextGrid packed = grid;
    const std::size_t body_length = pack_body(packed);
    if (!append_stored_message(base, header, packed.data(), body_length, error, ops)) return false;
    StoredMessage saved{header, {packed.data(), body_length}};
    const bool kept = keep_saved(base, {&saved, 1}, error, ops);
    header = saved.header;
    return kept;
}
