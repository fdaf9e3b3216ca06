#pragma once
// The bodies of an open base's messages in order, each record's number checked against its
// position (a Compress and every append number messages by position); and the text file's
// bytes that no record points to.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "msgbase/damage_scan.h"
#include "msgbase/message_base.h"

inline std::vector<std::string> stored_bodies(MessageBase& base) {
    std::vector<std::string> all;
    EXPECT_TRUE(count_messages(base));
    for (unsigned n = 1; n <= base.message_count; ++n) {
        HeaderBytes bytes;
        EXPECT_TRUE(read_header(base, n, bytes));
        const MessageHeader header = decode_header(bytes);
        EXPECT_EQ(header.number, n) << "record " << n;
        std::string body(header.body_length + 1u, '\0');
        read_body(base, header.body_offset, header.body_length,
                  reinterpret_cast<std::uint8_t*>(body.data()));
        body.resize(header.body_length);
        all.push_back(body);
    }
    return all;
}

/// The text file's bytes that belong to no message, as check counts them.
inline std::uint64_t unreferenced_bytes(const MessageBase& base) {
    for (const Finding& finding : scan_damage(base))
        if (finding.kind == FindingKind::unreferenced_bytes) return finding.numbers[0];
    return 0;
}
