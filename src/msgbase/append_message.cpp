// Appending a new message so that a failure at any step leaves both files as they were.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>

#include "msgbase/base_lock.h"
#include "msgbase/file_io.h"
#include "msgbase/message_base.h"

namespace {

/// The lengths and the partial-record tail of both files before the append, to put back.
struct Snapshot {
    off_t header_length = 0;
    off_t text_length = 0;
    off_t record_start = 0;  // message_count x 128, where the new header goes
    HeaderBytes tail{};      // the bytes of a partial record at record_start
    std::size_t tail_length = 0;
};

/// A failed file call, in plain words, on the file it was writing.
FileFailure failure(const std::string& path, int code) {
    return {plain_reason(code), path, FileStep::writing};
}

FileFailure refused(const char* reason) {
    return {reason, {}, FileStep::writing};
}

void stamp_date_and_time(MessageHeader& header, const DateTime& now) {
    char text[64];
    std::snprintf(text, sizeof text, "%02d/%02d/%02d", now.month, now.day, now.year % 100);
    set_header_text(header.date, text);
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", now.hour, now.minute, now.second);
    set_header_text(header.time, text);
}

/// A new record carries zeros behind each text's NUL and in bytes 126-127.
void clean_new_record(MessageHeader& header) {
    set_header_text(header.to, std::string(header_text(header.to)));
    set_header_text(header.from, std::string(header_text(header.from)));
    set_header_text(header.re, std::string(header_text(header.re)));
    header.unused = {};
}

bool take_snapshot(const MessageBase& base, Snapshot& old, const FileOps& ops, FileFailure& error) {
    struct stat header_status, text_status;
    if (fstat(base.header_file, &header_status) != 0) {
        error = failure(base.header_path, errno);
        return false;
    }
    if (fstat(base.text_file, &text_status) != 0) {
        error = failure(base.text_path, errno);
        return false;
    }
    old.header_length = header_status.st_size;
    old.text_length = text_status.st_size;
    old.record_start = static_cast<off_t>(base.message_count) * header_record_size;
    if (old.header_length > old.record_start) {
        std::size_t behind = static_cast<std::size_t>(old.header_length - old.record_start);
        std::size_t wanted = behind < header_record_size ? behind : header_record_size;
        const ssize_t got =
            read_fully(ops, base.header_file, old.tail.data(), wanted, old.record_start);
        old.tail_length = got < 0 ? 0 : static_cast<std::size_t>(got);
    }
    return true;
}

/// Cuts both files back to their old lengths and puts a partial record's bytes back.
void restore(const MessageBase& base, const Snapshot& old, const FileOps& ops) {
    int saved = errno;
    ops.truncate(base.text_file, old.text_length);
    ops.truncate(base.header_file, old.header_length);
    if (old.tail_length > 0)
        write_all(ops, base.header_file, old.tail.data(), old.tail_length, old.record_start);
    ops.sync(base.text_file);
    ops.sync(base.header_file);
    errno = saved;
}

const char* refusal(const MessageBase& base, const Snapshot& old, std::size_t body_length) {
    if (base.message_count >= max_message_count)
        return "the message base already holds 65,535 messages";
    if (static_cast<std::uint64_t>(old.text_length) + body_length > max_text_file_size ||
        static_cast<std::uint64_t>(old.text_length) >= max_text_file_size)
        return "the message text file would pass 2 GB";
    return nullptr;
}

}  // namespace

bool append_message(MessageBase& base, MessageHeader& header, const TextGrid& grid,
                    const DateTime& now, FileFailure& error, const FileOps& ops) {
    // Held to the end, so another instance's append or Compress cannot come in between.
    const BaseWriteLock lock(base);
    if (lock.compress_unfinished()) {
        error = refused("a Compress has not finished: quit and start the program again");
        return false;
    }
    if (lock.gave_up()) {
        error = refused("another program is using the message base");
        return false;
    }
    if (!lock.held()) {
        error = failure(base.header_path, lock.error());
        return false;
    }
    Snapshot old;
    if (!take_snapshot(base, old, ops, error)) return false;
    if (const char* reason = refusal(base, old, 0)) {
        error = refused(reason);
        return false;
    }
    header.number = static_cast<std::uint16_t>(base.message_count + 1);
    stamp_date_and_time(header, now);
    // Packed in a copy, so the caller still holds the text when the append fails.
    TextGrid packed = grid;
    std::size_t body_length = pack_body(packed);
    if (const char* reason = refusal(base, old, body_length)) {
        error = refused(reason);
        return false;
    }
    clean_new_record(header);
    header.body_offset = static_cast<std::uint32_t>(old.text_length);
    header.body_length = static_cast<std::uint16_t>(body_length);
    HeaderBytes record = encode_header(header);

    // The body reaches the disk before the header that points at it.
    if (!write_all(ops, base.text_file, packed.data(), body_length, old.text_length) ||
        ops.sync(base.text_file) != 0) {
        error = failure(base.text_path, errno);
        restore(base, old, ops);
        return false;
    }
    if (!write_all(ops, base.header_file, record.data(), record.size(), old.record_start) ||
        ops.sync(base.header_file) != 0) {
        error = failure(base.header_path, errno);
        restore(base, old, ops);
        return false;
    }
    ++base.message_count;  // one record more: the new message's number
    return true;
}
