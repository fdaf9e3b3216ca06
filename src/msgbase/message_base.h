#pragma once
// The two message files: where they are, the open handles and the message count, and the
// operations on them: read a header, read a body, rewrite a header, append a message.
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "msgbase/body.h"
#include "msgbase/date_time.h"
#include "msgbase/failure.h"
#include "msgbase/file_io.h"
#include "msgbase/header.h"

class LockWaiter;

struct MessageBase {
    std::string header_path;
    std::string text_path;
    std::string directory_prefix;  // ends in '/', or empty for the current directory
    int header_file = -1;          // file descriptors, open read-write
    int text_file = -1;
    std::uint16_t message_count = 0;
    // How often the base was opened again because another instance replaced its files (a
    // Compress): a list drawn under a smaller count shows messages that have moved.
    std::uint32_t replaced_count = 0;
    // Asked while another program holds the base's lock; none: the lock is waited for.
    LockWaiter* lock_waiter = nullptr;
    // Set while a BaseWriteLock of this base holds the lock: one taken inside it (the file
    // layer's own, under a caller's) only brings the base up to date.
    bool write_locked = false;
    // A header copy that start-up found to belong to no Compress of these files (0: none).
    dev_t stray_copy_device = 0;
    ino_t stray_copy_inode = 0;
};

constexpr const char* header_file_name = "pcplus.hdr";
constexpr const char* text_file_name = "pcplus.msg";
constexpr std::uint16_t max_message_count = 65535;
constexpr std::uint64_t max_text_file_size = std::uint64_t{1} << 31;

/// Sets the paths and the prefix: the current directory when it holds both files, else the
/// directory named by pcplus (null or empty: none) when it holds both, else the current
/// directory again. A file is found whatever the case of its name; a missing one gets the
/// lower-case name.
void locate_message_files(MessageBase& base, const char* pcplus,
                          const FileOps& ops = system_file_ops());
/// The same with the PCPLUS environment variable.
void locate_message_files(MessageBase& base);
/// Sets the paths and the prefix for the files in one given directory, found whatever the
/// case of their names (a missing one gets the lower-case name).
void locate_message_files_in(MessageBase& base, const std::string& directory,
                             const FileOps& ops = system_file_ops());

/// Opens (creating, never truncating) both files read-write and counts the messages. On
/// failure nothing stays open and failure names the file (step opening) and why: a failed
/// call's errno, or a path that is a link leading nowhere or names no ordinary file.
bool open_message_base(MessageBase& base, FileFailure& failure,
                       const FileOps& ops = system_file_ops());
/// Opens both files for reading only, creating nothing and never waiting: a missing file, or
/// one that is not an ordinary file, is a failure, as for open_message_base. For the tools
/// that only look at a base.
bool open_message_base_read_only(MessageBase& base, FileFailure& failure,
                                 const FileOps& ops = system_file_ops());
/// An opening's failure as a sentence: "Cannot open the header file PATH: REASON".
std::string open_failure_sentence(const MessageBase& base, const FileFailure& failure);
void close_message_base(MessageBase& base, const FileOps& ops = system_file_ops());
/// Sets message_count from the open header file's size; false (errno set) when that fails.
bool count_messages(MessageBase& base, const FileOps& ops = system_file_ops());

/// Reads message n's record (n from 1); false unless all 128 bytes arrived.
bool read_header(MessageBase& base, unsigned n, HeaderBytes& bytes);
/// Reads a body into buffer (length + 1 bytes) with a NUL behind it; false unless all length
/// bytes arrived. What lies past the end of the file reads as zeros.
bool read_body(MessageBase& base, std::uint32_t offset, std::uint16_t length, std::uint8_t* buffer);
/// Reads up to count whole records from message first on (first from 1) into out, in one
/// read; the number of records read.
unsigned read_header_run(MessageBase& base, unsigned first, unsigned count, std::uint8_t* out);
/// Writes message n's record in place; false unless all 128 bytes were written.
bool write_header(MessageBase& base, unsigned n, const HeaderBytes& bytes);

/// Adds a message whose body is in stored form, under a lock the caller holds. A board may
/// append at any moment without a lock, so every position is taken at the moment of writing:
/// the body at the text file's end from a fresh look at its size, flushed; then the record at
/// the header file's end from a fresh look (after the body's flush), numbered from there,
/// flushed. A failure cuts a file back only if nothing was written behind our bytes since;
/// otherwise they stay unreferenced (Compress drops them) and the other program's stay.
bool append_stored_message(MessageBase& base, MessageHeader& header, const std::uint8_t* body,
                           std::size_t body_length, FileFailure& failure,
                           const FileOps& ops = system_file_ops());
/// The same for a body that is in the text file already, at the header's body_offset and
/// body_length: only the record is appended.
bool append_record_for_body(MessageBase& base, MessageHeader& header, FileFailure& failure,
                            const FileOps& ops = system_file_ops());

/// Rewrites message header.number's record in place to point at body, appended at the text
/// file's end as append_stored_message appends one (and again where a board wrote over it),
/// flushed before the record: a record whose body lies elsewhere is given its own bytes.
bool move_body_to_end(MessageBase& base, MessageHeader& header, const std::uint8_t* body,
                      std::size_t body_length, FileFailure& failure,
                      const FileOps& ops = system_file_ops());

/// Writes again the part of a message of ours that a board wrote over: a body written over
/// is moved to the end (record_kept), a record written over is appended for the body still in
/// place (body_kept), and both, written over, are appended anew. Writing a whole message
/// again for a lost record alone would leave its first body to no message.
bool write_lost_part(MessageBase& base, MessageHeader& header, const std::uint8_t* body,
                     std::size_t body_length, bool record_kept, bool body_kept,
                     FileFailure& failure, const FileOps& ops = system_file_ops());

/// A message to append in a run: its record's fields (number, body place and length are
/// set by the append) and its body's stored bytes.
struct StoredMessage {
    MessageHeader header;
    std::span<const std::uint8_t> body;
};

/// Adds a run of messages as append_stored_message adds one, with one flush of each file for
/// the whole run, under a lock the caller holds: the bodies back to back at the text file's
/// end, flushed; then the records in one write at the header file's end, numbered from where
/// they landed, flushed; then each message is looked at in place, and one a board wrote over
/// is appended again on its own. A failure before the records are flushed takes the whole
/// run back (where nothing was written behind it), so a failed run leaves none of its
/// messages; later it leaves those before the failed one, whole. The headers are updated to
/// where each went. A partial record at the header file's end: one by one.
bool append_stored_run(MessageBase& base, std::span<StoredMessage> run, FileFailure& failure,
                       const FileOps& ops = system_file_ops());

/// Sets the header's date (MM/DD/YY) and time (HH:MM:SS) texts from a clock reading.
void stamp_date_and_time(MessageHeader& header, const DateTime& now);

/// Adds a message: under the base's write lock (which brings message_count up to date with
/// another instance's appends), stamps date and time from now, packs the grid's text (the
/// grid itself is left as it is) and appends it as append_stored_message does. The caller
/// fills to, from, re and flags; number, body_offset and body_length are filled here.
/// On failure our bytes are taken back, message_count is unchanged and failure says why: a
/// refusal has no path, a failed file call names the file.
bool append_message(MessageBase& base, MessageHeader& header, const TextGrid& grid,
                    const DateTime& now, FileFailure& failure,
                    const FileOps& ops = system_file_ops());
