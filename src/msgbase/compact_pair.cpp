#include "msgbase/compact_pair.h"

#include <sys/stat.h>

#include <cstdint>

#include "msgbase/header.h"

bool compress_would_change(const MessageBase& base, const FileOps& ops) {
    struct stat header_status, text_status;
    if (fstat(base.header_file, &header_status) != 0 || fstat(base.text_file, &text_status) != 0)
        return true;
    const auto header_size = static_cast<std::uint64_t>(header_status.st_size);
    if (header_size != std::uint64_t{base.message_count} * header_record_size) return true;
    std::uint64_t next_body = 0;
    bool packed = true;
    const RunsEnd end =
        for_each_header(ops, base.header_file, 1, base.message_count,
                        [&](unsigned position, const HeaderBytes&, const MessageHeader& header) {
                            packed = !(header.flags & MSG_DELETED) && header.number == position &&
                                     header.body_offset == next_body;
                            next_body += header.body_length;
                            return packed;
                        });
    return end != RunsEnd::all_read || !packed ||
           next_body != static_cast<std::uint64_t>(text_status.st_size);
}
