/*
 * Finds and opens a base's header and text files, then serves what a reading command asks for: a
 * run of headers, one header by position, or the body a header points to. BodyTexts keeps a
 * reference to the OpenedBase, which therefore has to outlive it. Failed reads end in
 * throw_read_failure, so callers get an exception and not an error code.
 */
#include "util/opened_base.h"

#include "msgbase/failure.h"
#include "util/failure_words.h"
#include "util/hints.h"

namespace {

std::uint64_t size_of(int fd, const std::string& path, const char* what) {
    const off_t size = file_size(system_file_ops(), fd);
    if (size < 0) throw_read_failure(what, path, errno);
    return static_cast<std::uint64_t>(size);
}

}  // namespace

void throw_read_failure(const char* what, const std::string& path, int error) {
    throw UtilError(exit_status::unreadable, std::string("Cannot read the ") + what + " " + path +
                                                 ": " + plain_reason(error));
}

OpenedBase::OpenedBase(const UtilContext& ctx) {
    if (ctx.directory.empty())
        locate_message_files(base, ctx.pcplus);
    else
        locate_message_files_in(base, ctx.directory);
    refuse_missing_base(ctx, base);
    FileFailure failure;
    if (!open_message_base_read_only(base, failure)) throw_open_failure(base, failure);
    header_size = size_of(base.header_file, base.header_path, "header file");
    text_size = size_of(base.text_file, base.text_path, "message text file");
}

OpenedBase::~OpenedBase() {
    close_message_base(base);
}

void scan_messages(OpenedBase& opened, unsigned first, unsigned last,
                   const std::function<void(const ScannedMessage&)>& visit) {
    // An empty range, such as 1 to 0 in a base without messages, visits nothing.
    if (first > last) return;
    const auto visit_one = [&](unsigned n, const HeaderBytes& record, const MessageHeader& header) {
        // The ScannedMessage only refers to record and header, so visit copies whatever it needs
        // after it returns.
        visit({n, record, header});
        return true;
    };
    const RunsEnd end =
        for_each_header(system_file_ops(), opened.base.header_file, first, last, visit_one);
    if (end == RunsEnd::read_failed)
        throw_read_failure("header file", opened.base.header_path, errno);
}

MessageHeader read_header_at(OpenedBase& opened, unsigned n) {
    HeaderBytes record{};
    // Positions start at 1: message 3 lies two records into the file. n must not be 0, as the
    // unsigned subtraction would wrap.
    const off_t at = static_cast<off_t>(n - 1) * static_cast<off_t>(header_record_size);
    const ssize_t got =
        read_fully(system_file_ops(), opened.base.header_file, record.data(), record.size(), at);
    if (got < 0) throw_read_failure("header file", opened.base.header_path, errno);
    // No error but fewer bytes than a record means the file ended inside or before it, so errno
    // has nothing to tell.
    if (static_cast<std::size_t>(got) != record.size())
        throw UtilError(exit_status::unreadable, "The header file " + opened.base.header_path +
                                                     " became shorter while it was read");
    return decode_header(record);
}

std::span<const std::uint8_t> BodyTexts::stored(const MessageHeader& header) {
    auto bytes = reader_.body(header.body_offset, header.body_length);
    // The reader's error is asked for separately because a short span alone may just mean that the
    // text file ends there.
    if (reader_.error() != 0)
        throw_read_failure("message text file", opened_.base.text_path, reader_.error());
    return bytes;
}

BodyLines BodyTexts::lines(const MessageHeader& header) {
    const auto bytes = stored(header);
    // The comparison tells body_lines whether the whole body was there or the text file cut it
    // short.
    return body_lines(bytes, bytes.size() == header.body_length);
}

std::unique_ptr<JsonArrayDocument> messages_document(UtilContext& ctx, const OpenedBase& opened,
                                                     const Json& extra) {
    // Callers test for null before they add messages.
    if (!ctx.json) return nullptr;
    Json head = base_json(opened.base);
    head.update(extra);
    return std::make_unique<JsonArrayDocument>(ctx.out, head, "messages");
}
