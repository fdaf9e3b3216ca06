/*
 * Compares the sizes of both files first, then walks the header records once with a running sum of
 * body lengths, stopping at the first record out of place.
 */
#include "msgbase/compact_pair.h"

#include <cstdint>

#include "msgbase/header.h"

bool compress_would_change(const MessageBase& base, const FileOps& ops) {
    const off_t header_size = file_size(ops, base.header_file);
    const off_t text_size = header_size < 0 ? -1 : file_size(ops, base.text_file);
    // A file that cannot be looked at is copied: the copy then says why it fails.
    if (text_size < 0) return true;
    if (static_cast<std::uint64_t>(header_size) !=
        std::uint64_t{base.message_count} * header_record_size)
        return true;
    // Bodies of 100 and 50 bytes must start at 0 and 100, and the text file must then be 150 long.
    // An empty body must carry the running offset too.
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
    // A walk cut short by a failed read proves nothing, so it counts as a change.
    return end != RunsEnd::all_read || !packed ||
           next_body != static_cast<std::uint64_t>(text_size);
}
