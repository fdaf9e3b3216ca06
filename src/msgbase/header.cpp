/*
 * Converts a header between its struct and its stored record one field at a time, at fixed
 * offsets, so neither struct padding nor the machine's byte order reaches the file. Encoding and
 * decoding mirror each other: a field changed in one must change in the other.
 */
#include "msgbase/header.h"

namespace {

using namespace header_field;

void put_u16(HeaderBytes& bytes, std::size_t at, std::uint16_t value) {
    bytes[at] = static_cast<std::uint8_t>(value);
    bytes[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

// Byte by byte, since a 32-bit field may start at an unaligned offset, as body_offset does at 2.
// 0x00012345 is stored as 45 23 01 00.
void put_u32(HeaderBytes& bytes, std::size_t at, std::uint32_t value) {
    for (std::size_t i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::uint16_t get_u16(const HeaderBytes& bytes, std::size_t at) {
    return static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

std::uint32_t get_u32(const HeaderBytes& bytes, std::size_t at) {
    std::uint32_t value = 0;
    // Widened before the shift: a byte promoted to int and shifted by 24 could reach the sign bit.
    for (std::size_t i = 0; i < 4; ++i) value |= std::uint32_t{bytes[at + i]} << (8 * i);
    return value;
}

// N comes from the field's own type and must fit the gap to the next offset: to starts at 9 and
// takes 31 bytes, ending where from starts, at 40.
template <typename T, std::size_t N>
void put_field(HeaderBytes& bytes, std::size_t at, const std::array<T, N>& field) {
    std::memcpy(bytes.data() + at, field.data(), N);
}

template <typename T, std::size_t N>
void get_field(const HeaderBytes& bytes, std::size_t at, std::array<T, N>& field) {
    // No NUL is checked for or added here.
    std::memcpy(field.data(), bytes.data() + at, N);
}

}  // namespace

HeaderBytes encode_header(const MessageHeader& header) {
    HeaderBytes bytes{};
    put_u16(bytes, number_at, header.number);
    put_u32(bytes, body_offset_at, header.body_offset);
    put_u16(bytes, body_length_at, header.body_length);
    bytes[flags_at] = header.flags;
    put_field(bytes, to_at, header.to);
    put_field(bytes, from_at, header.from);
    put_field(bytes, re_at, header.re);
    put_field(bytes, date_at, header.date);
    put_field(bytes, time_at, header.time);
    put_field(bytes, unused_at, header.unused);
    return bytes;
}

MessageHeader decode_header(const HeaderBytes& bytes) {
    MessageHeader header;
    header.number = get_u16(bytes, number_at);
    header.body_offset = get_u32(bytes, body_offset_at);
    header.body_length = get_u16(bytes, body_length_at);
    header.flags = bytes[flags_at];
    get_field(bytes, to_at, header.to);
    get_field(bytes, from_at, header.from);
    get_field(bytes, re_at, header.re);
    get_field(bytes, date_at, header.date);
    get_field(bytes, time_at, header.time);
    get_field(bytes, unused_at, header.unused);
    return header;
}
