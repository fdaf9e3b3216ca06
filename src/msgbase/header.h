#pragma once
// The 128-byte header record of the header file, and its conversion to and from bytes.
// Integers are little-endian; texts are NUL-terminated within their fixed sizes.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

constexpr std::size_t header_record_size = 128;
constexpr std::uint8_t MSG_PRIVATE = 0x01;
constexpr std::uint8_t MSG_DELETED = 0x02;

using HeaderBytes = std::array<std::uint8_t, header_record_size>;

/// Where each field starts within the record.
namespace header_field {
constexpr std::size_t number_at = 0;
constexpr std::size_t body_offset_at = 2;
constexpr std::size_t body_length_at = 6;
constexpr std::size_t flags_at = 8;
constexpr std::size_t to_at = 9;
constexpr std::size_t from_at = 40;
constexpr std::size_t re_at = 71;
constexpr std::size_t date_at = 108;
constexpr std::size_t time_at = 117;
constexpr std::size_t unused_at = 126;
}  // namespace header_field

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

/// The record's 128 bytes, integers little-endian, texts copied whole (bytes behind a NUL too).
HeaderBytes encode_header(const MessageHeader& header);
/// The record read from its 128 bytes; every byte, 126-127 included, comes back by encode_header.
MessageHeader decode_header(const HeaderBytes& bytes);

/// A text field as text: up to its NUL, or the whole field when a foreign header has none.
template <std::size_t N>
std::string_view header_text(const std::array<char, N>& field) {
    const void* nul = std::memchr(field.data(), 0, N);
    std::size_t length = nul ? static_cast<const char*>(nul) - field.data() : N;
    return {field.data(), length};
}

/// Sets a text field: cut to N - 1 characters, NUL and zeros behind.
template <std::size_t N>
void set_header_text(std::array<char, N>& field, std::string_view text) {
    field.fill(0);
    std::size_t length = text.size() < N - 1 ? text.size() : N - 1;
    if (length > 0) std::memcpy(field.data(), text.data(), length);  // an empty view may be null
}
