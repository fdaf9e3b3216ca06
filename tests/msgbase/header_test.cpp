/*
 * Checks that decode_header and encode_header turn a 128-byte record into a MessageHeader and
 * back, byte for byte. The fixed layout is read off the encoded bytes, and the text helpers are
 * held to the size of their fields.
 */
#include "msgbase/header.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Header, EveryByteRoundTrips) {
    HeaderBytes bytes;
    // 37 is odd, so the 128 values all differ modulo 256 and two swapped bytes show up.
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 37 + 5);
    EXPECT_EQ(encode_header(decode_header(bytes)), bytes);
}

TEST(Header, FieldsSitAtTheirOffsetsLittleEndian) {
    MessageHeader header;
    header.number = 0x1234;
    header.body_offset = 0x89ABCDEF;
    header.body_length = 0x07D8;
    header.flags = MSG_PRIVATE | MSG_DELETED | 0x04;
    set_header_text(header.to, "SYSOP");
    set_header_text(header.from, "JOHN SMITH");
    set_header_text(header.re, "Modems");
    set_header_text(header.date, "03/05/88");
    set_header_text(header.time, "14:07:09");
    header.unused = {0xA5, 0x5A};
    HeaderBytes bytes = encode_header(header);

    // 0x1234 is stored as 34 12; the last byte is the flags at offset 8, where 0x04 is kept beside
    // the two named marks.
    const std::uint8_t integers[] = {0x34, 0x12, 0xEF, 0xCD, 0xAB, 0x89, 0xD8, 0x07, 0x07};
    EXPECT_TRUE(std::equal(std::begin(integers), std::end(integers), bytes.begin()));
    auto text_at = [&](std::size_t at) { return std::string(reinterpret_cast<char*>(&bytes[at])); };
    EXPECT_EQ(text_at(9), "SYSOP");
    EXPECT_EQ(text_at(40), "JOHN SMITH");
    EXPECT_EQ(text_at(71), "Modems");
    EXPECT_EQ(text_at(108), "03/05/88");
    EXPECT_EQ(text_at(117), "14:07:09");
    EXPECT_EQ(bytes[126], 0xA5);
    EXPECT_EQ(bytes[127], 0x5A);
}

TEST(Header, TextsAreBoundedByTheirFields) {
    // A foreign record with no NUL anywhere: each text stops at its field's end.
    HeaderBytes bytes;
    bytes.fill('X');
    MessageHeader header = decode_header(bytes);
    EXPECT_EQ(header_text(header.to), std::string(31, 'X'));
    EXPECT_EQ(header_text(header.re), std::string(37, 'X'));
    EXPECT_EQ(header_text(header.time), std::string(9, 'X'));

    // Of 40 characters 30 go in, as the 31-byte field keeps its last byte for the NUL.
    set_header_text(header.to, std::string(40, 'y'));
    EXPECT_EQ(header_text(header.to), std::string(30, 'y'));
    set_header_text(header.re, "Hi");
    EXPECT_EQ(header_text(header.re), "Hi");
    // The field was full of X before, so the bytes behind the shorter text must have been cleared.
    for (std::size_t i = 2; i < header.re.size(); ++i) EXPECT_EQ(header.re[i], 0) << i;
}

}  // namespace
