#pragma once
// The messages of an mbox file as mail programs write it (mboxrd and mboxo: each message
// after a "From " line, a body line that begins ">From ", ">>From " ... losing one '>'),
// read line by line as a stream: the header fields the import uses (folded lines joined),
// the text of the text/plain parts (quoted-printable and base64 decoded, in UTF-8), and the
// names of the parts that are not taken. Memory does not grow with the file.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "util/input_stream.h"

/// The most text a message keeps: far more than 30 lines hold.
constexpr std::size_t longest_mail_text = std::size_t{1} << 20;

struct MailMessage {
    std::size_t number = 0;                                        // in the file, from 1
    std::uint64_t line = 0;                                        // of its "From " line, from 1
    std::string from_line;                                         // the "From " line itself
    std::string from, to, subject, date, x_status, papyron_flags;  // the fields, unfolded
    std::string text;                  // of the text/plain parts, in UTF-8, LF line ends
    bool text_too_long = false;        // it held more than longest_mail_text
    std::vector<std::string> skipped;  // the parts not taken: "photo.jpg (image/jpeg)"
    std::string unknown_charset;       // a text part's charset this system cannot read
};

using MailHandler = std::function<void(MailMessage& message)>;

/// Reads the mbox, calling on_message for each message in order. A UtilError (2) when the
/// file is not an mbox (its first line that is not empty does not begin "From ") or holds
/// a line longer than 1 MiB: the messages before it were handed over.
void read_mbox(InputStream& input, const MailHandler& on_message);
