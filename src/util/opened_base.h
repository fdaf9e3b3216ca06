#pragma once
// The base as a reading command sees it: found as papyron finds it (or in -d DIR), opened
// read-only, never created and never locked, and gone through in large reads.
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "msgbase/body_reader.h"
#include "msgbase/header.h"
#include "msgbase/message_base.h"
#include "util/command.h"
#include "util/message_fields.h"
#include "util/text_lines.h"

class OpenedBase {
  public:
    /// Opens the base read-only; a UtilError (status 3) naming the file and the reason when
    /// a file is missing or cannot be opened.
    explicit OpenedBase(const UtilContext& ctx);
    ~OpenedBase();
    OpenedBase(const OpenedBase&) = delete;
    OpenedBase& operator=(const OpenedBase&) = delete;

    MessageBase base;
    std::uint64_t header_size = 0;  // bytes, as the files were when opened
    std::uint64_t text_size = 0;
    /// Records in the header file, including those past the 65,535 that can be addressed.
    std::uint64_t record_count() const { return header_size / header_record_size; }
};

struct ScannedMessage {
    unsigned position;  // from 1: how the base addresses a message
    const HeaderBytes& record;
    const MessageHeader& header;
};

/// Calls visit for messages first to last (positions) in file order; a read failure is a
/// UtilError (status 3) naming the header file.
void scan_messages(OpenedBase& opened, unsigned first, unsigned last,
                   const std::function<void(const ScannedMessage&)>& visit);

/// Message n's record (n from 1 to message_count), read on its own; a UtilError when it
/// cannot be read whole.
MessageHeader read_header_at(OpenedBase& opened, unsigned n);

/// Bodies in file order through a window of the text file; a read failure is a UtilError.
class BodyTexts {
  public:
    explicit BodyTexts(OpenedBase& opened)
        : opened_(opened), reader_(opened.base, std::size_t{1} << 18) {}
    /// The stored bytes of the message's body, fewer where the text file ends.
    std::span<const std::uint8_t> stored(const MessageHeader& header);
    /// The message's text in lines as the viewer lays it out, views of the bytes read (valid
    /// until the next body is read).
    BodyLines lines(const MessageHeader& header);
    const BodyReader& reader() const { return reader_; }

  private:
    OpenedBase& opened_;
    BodyReader reader_;
};

/// With --json, the document {header_file, text_file, ...extra, "messages": [...]} that the
/// command adds its messages to; null without --json.
std::unique_ptr<JsonArrayDocument> messages_document(UtilContext& ctx, const OpenedBase& opened,
                                                     const Json& extra = Json::object());

/// "Cannot read the header file PATH: reason", status 3.
[[noreturn]] void throw_read_failure(const char* what, const std::string& path, int error);
