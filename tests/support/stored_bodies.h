#pragma once
// The bodies of an open base's messages in order, each record's number checked against its
// position (a Compress and every append number messages by position).
#include <gtest/gtest.h>

#include <string>
#include <vector>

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
