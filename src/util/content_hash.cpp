#include "util/content_hash.h"

#include <bit>
#include <cstring>
#include <string>

void ContentHash::mix(std::uint64_t word) {
    // Eight bytes at a step, so 100 MB of bodies costs a few tens of ms; the shift carries
    // the product's high bits down, where the multiplication alone never takes them.
    state_ = (state_ ^ word) * 0x9E3779B97F4A7C15ULL;
    state_ ^= state_ >> 32;
}

void ContentHash::add(std::span<const std::uint8_t> bytes) {
    std::size_t at = 0;
    for (; at + 8 <= bytes.size(); at += 8) {
        // The eight bytes as a little-endian word, in one load.
        std::uint64_t word;
        std::memcpy(&word, bytes.data() + at, sizeof word);
        if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
        mix(word);
    }
    std::uint64_t tail = 0;
    for (std::size_t i = bytes.size(); i > at; --i) tail = tail << 8 | bytes[i - 1];
    mix(tail);
    mix(bytes.size());
}

void ContentHash::add(std::string_view text) {
    add({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
}

std::uint64_t ContentHash::value() const {
    // The finalizer of MurmurHash3: every bit of the state reaches every bit of the value.
    std::uint64_t h = state_;
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDULL;
    h ^= h >> 33;
    h *= 0xC4CEB9FE1A85EC53ULL;
    h ^= h >> 33;
    return h;
}

std::string hex_digits(std::uint64_t value, int digits) {
    static constexpr char hex[] = "0123456789abcdef";
    std::string text(static_cast<std::size_t>(digits), '0');
    for (int i = digits - 1; i >= 0; --i, value >>= 4)
        text[static_cast<std::size_t>(i)] = hex[value & 0xF];
    return text;
}
