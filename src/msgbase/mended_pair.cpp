// The mended pair written into the copies, record by record, each body behind the last.
#include "msgbase/mended_pair.h"

#include <cerrno>
#include <string>

#include "msgbase/body_reader.h"
#include "msgbase/file_io.h"
#include "msgbase/replace_files.h"

namespace {

constexpr std::size_t write_buffer_size = std::size_t{1} << 20;

/// A file buffered in memory and written at its end, for the copies.
class CopyWriter {
  public:
    CopyWriter(int fd, const FileOps& ops) : fd_(fd), ops_(ops) {
        buffer_.reserve(write_buffer_size);
    }
    bool add(const void* data, std::size_t size) {
        buffer_.append(static_cast<const char*>(data), size);
        // Nothing reaches the file until the buffer holds 1 MiB, so true may mean only that the
        // bytes are in memory. The owner must call flush after the last add.
        return buffer_.size() < write_buffer_size || flush();
    }
    bool flush() {
        // On failure the buffer and written_ stay as they were, so size() still counts the
        // unwritten bytes.
        if (!write_all(ops_, fd_, buffer_.data(), buffer_.size(), written_)) return false;
        written_ += static_cast<off_t>(buffer_.size());
        buffer_.clear();
        return true;
    }
    // Counts buffered bytes as well as written ones, which makes it the offset where the next
    // added byte will land.
    std::uint64_t size() const { return static_cast<std::uint64_t>(written_) + buffer_.size(); }

  private:
    int fd_;
    const FileOps& ops_;  // the writes go through it, so a caller may count them
    std::string buffer_;
    off_t written_ = 0;
};

bool write_mended_pair(MessageBase& base, bool renumber, int text_copy, int header_copy,
                       FileFailure& failure, const FileOps& ops) {
    CopyWriter text(text_copy, ops), header(header_copy, ops);
    BodyReader bodies(base, std::size_t{1} << 20, ops);
    bool ok = true;
    const auto mend = [&](unsigned position, const HeaderBytes&, const MessageHeader& old) {
        const auto body = bodies.body(old.body_offset, old.body_length);
        if (bodies.error() != 0) {
            errno = bodies.error();
            // Returning false ends the walk over the headers, and ok records that the stop came
            // from here and not from reading the header file.
            return ok = false;
        }
        MessageHeader mended = old;
        if (renumber) mended.number = static_cast<std::uint16_t>(position);
        // Must be taken before the body is added. Bodies of 100 and 50 bytes get offsets 0 and
        // 100, and the next one 150.
        mended.body_offset = static_cast<std::uint32_t>(text.size());
        // The length comes from the body actually read, not from the old record, so the new record
        // matches what is written to the text copy.
        mended.body_length = static_cast<std::uint16_t>(body.size());
        const HeaderBytes record = encode_header(mended);
        ok = text.add(body.data(), body.size()) && header.add(record.data(), record.size());
        return ok;
    };
    const RunsEnd end = for_each_header(ops, base.header_file, 1, base.message_count, mend);
    // Only a header file that could not be read to its end is handled here; when mend stopped the
    // walk, failure is left unset and false is returned below. A file that ended early sets no
    // errno of its own, hence EIO.
    if (ok && end != RunsEnd::all_read) {
        if (end == RunsEnd::file_ended) errno = EIO;
        failure = call_failure(errno, base.header_path, FileStep::reading);
        return false;
    }
    // Both writers may still hold their last bytes, even for a small base, so success depends on
    // both flushes.
    return ok && text.flush() && header.flush();
}

}  // namespace

ReplaceOutcome write_repaired_base(MessageBase& base, bool renumber, const CompressFileOps& ops) {
    // The callback only fills the two copies it is handed; putting them in place is left to
    // replace_message_files.
    return replace_message_files(
        base,
        [&](int text_copy, int header_copy, FileFailure& failure) {
            return write_mended_pair(base, renumber, text_copy, header_copy, failure, ops);
        },
        ops);
}
