#pragma once
// A message as one entry of an mbox file (the mboxrd form): the From_ line, the mail
// headers, the text in UTF-8 with LF line ends and its "From " lines quoted.
#include <array>
#include <string>
#include <string_view>

#include "msgbase/body.h"
#include "msgbase/header.h"
#include "util/local_clock.h"
#include "util/mail_threads.h"
#include "util/text_lines.h"

/// The mail header text of a code page 437 text: itself when it is printable ASCII, else
/// RFC 2047 encoded words of its UTF-8.
std::string mail_header_text(std::string_view cp437);
/// An address made from a name ("JOHN SMITH" -> john.smith@papyron.invalid): the base
/// holds names only, and a mail client wants an address. Letters with accents lose them
/// (RENÉ -> rene); a name that does not come back from its address (anything but capitals
/// and digits in words one space apart) gets a hash of its bytes too, so that two names
/// never meet in one address ("RENÉ" -> rene.1f2e3d4c@..., "RENE" -> rene@...).
std::string mail_address(std::string_view cp437_name);
/// A body line as mboxrd stores it: one more '>' before a line that is ">...>From ".
std::string mboxrd_quoted(std::string_view utf8_line);
/// Whether the line is one that mboxrd quotes.
bool mboxrd_needs_quote(std::string_view line);

/// The entries of one thread's messages, what they share made once: the addresses and
/// display names of the names met lately (a few slots, so memory stays fixed whatever the
/// base) and the zone's offsets; each entry is put together straight in the text it is
/// appended to, so that an export of many messages allocates nothing per message.
class MboxEntries {
  public:
    /// The entry of one message in three parts, so that all but the thread's can be made apart
    /// from the messages before it: the From_ line to Date: (Date: in the local zone's offset
    /// for its date and time), the IDs of threads (write_mbox_thread), then the rest (Status: O,
    /// X-Status: D when it is marked deleted, the text). Each appended to out.
    void write_head(std::string& out, const MessageHeader& header);
    void write_rest(std::string& out, const MessageHeader& header, const BodyLines& lines);

  private:
    struct Name {
        std::string field, address, mailbox;  // the name's bytes; "name" <address>
        bool made = false;
    };
    const Name& name(std::string_view cp437);

    static constexpr std::size_t name_slots = 64;
    std::array<Name, name_slots> names_;
    LocalOffsets offsets_;
    std::string encoded_;  // a subject's encoded words
};
/// The thread's lines of an entry: Message-ID:, and In-Reply-To: and References: for a reply.
void write_mbox_thread(std::string& out, const ThreadHeaders& thread);
