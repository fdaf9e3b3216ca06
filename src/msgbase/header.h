#pragma once
// The 128-byte header record of the header file, and its conversion to and from bytes.
// Integers are little-endian; texts are NUL-terminated within their fixed sizes.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

constexpr std::size_t header_record_size = 128;
constexpr std::uint8_t MSG_PRIVATE = 0x01;
constexpr std::uint8_t MSG_DELETED = 0x02;

using HeaderBytes = std::array<std::uint8_t, header_record_size>;

struct MessageHeader {
    std::uint16_t number = 0;
    std::uint32_t body_offset = 0;
    std::uint16_t body_length = 0;
    std::uint8_t flags = 0;
    std::array<char, 31> to{};
    std::array<char, 31> from{};
    std::array<char, 37> re{};
    std::array<char, 9> date{};
    std::array<char, 9> time{};
    std::array<std::uint8_t, 2> unused{};  // bytes 126-127, kept as read
};
