#pragma once
// The two message files: where they are, the open handles and the message count, and the
// operations on them: read a header, read a body, rewrite a header, append a message.
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "msgbase/body.h"
#include "msgbase/header.h"
#include "screen/platform.h"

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
};

constexpr const char* header_file_name = "pcplus.hdr";
constexpr const char* text_file_name = "pcplus.msg";
// The copies a Compress writes beside the message files before they take their places; a
// header copy left there means a Compress that has not finished.
constexpr const char* header_copy_file_name = "PCHDR.TMP";
constexpr const char* text_copy_file_name = "PCMSG.TMP";
constexpr std::uint16_t max_message_count = 65535;
constexpr std::uint64_t max_text_file_size = std::uint64_t{1} << 31;

/// Sets the paths and the prefix: the current directory when it holds both files, else the
/// directory named by pcplus (null or empty: none) when it holds both, else the current
/// directory again. A file is found whatever the case of its name; a missing one gets the
/// lower-case name.
void locate_message_files(MessageBase& base, const char* pcplus);
/// The same with the PCPLUS environment variable.
void locate_message_files(MessageBase& base);

/// Opens (creating, never truncating) both files read-write and counts the messages. On
/// failure nothing stays open and error holds one line naming the file and the reason.
bool open_message_base(MessageBase& base, std::string& error);
void close_message_base(MessageBase& base);
/// Sets message_count from the open header file's size; false (errno set) when that fails.
bool count_messages(MessageBase& base);

/// Reads message n's record (n from 1); false unless all 128 bytes arrived.
bool read_header(MessageBase& base, unsigned n, HeaderBytes& bytes);
/// Reads a body into buffer (length + 1 bytes) with a NUL behind it; false unless all length
/// bytes arrived. What lies past the end of the file reads as zeros.
bool read_body(MessageBase& base, std::uint32_t offset, std::uint16_t length, std::uint8_t* buffer);
/// Writes message n's record in place; false unless all 128 bytes were written.
bool write_header(MessageBase& base, unsigned n, const HeaderBytes& bytes);

/// The file calls through which append_message changes the files, so a test can make one
/// of them fail or fall short. The defaults are the system's own.
struct FileOps {
    virtual ~FileOps() = default;
    virtual ssize_t write_at(int fd, const void* data, std::size_t size, off_t offset) const;
    virtual int sync(int fd) const;
    virtual int truncate(int fd, off_t length) const;
};
const FileOps& system_file_ops();

/// Adds a message: under the base's write lock (which brings message_count up to date with
/// another instance's appends), numbers it message_count + 1, stamps date and time from now,
/// packs the grid's text (the grid itself is left as it is), writes the body at the end of
/// the text file and then the header at record message_count x 128, and flushes both to
/// disk. The caller fills to, from, re and flags; number, body_offset and body_length are
/// filled here. On failure both files
/// are put back as they were, message_count is unchanged and error says why in plain words.
bool append_message(MessageBase& base, MessageHeader& header, const TextGrid& grid,
                    const DateTime& now, std::string& error,
                    const FileOps& ops = system_file_ops());
