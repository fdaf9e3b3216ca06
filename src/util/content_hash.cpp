#include "util/content_hash.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <string>

namespace {

std::uint64_t mixed(std::uint64_t state, std::uint64_t word) {
    // Eight bytes at a step, so 100 MB of bodies costs a few tens of ms; the shift carries
    // the product's high bits down, where the multiplication alone never takes them.
    state = (state ^ word) * 0x9E3779B97F4A7C15ULL;
    return state ^ state >> 32;
}

std::uint64_t finished(std::uint64_t h) {
    // The finalizer of MurmurHash3: every bit of the state reaches every bit of the value.
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDULL;
    h ^= h >> 33;
    h *= 0xC4CEB9FE1A85EC53ULL;
    h ^= h >> 33;
    return h;
}

/// The bytes from at on (fewer than eight) as one little-endian word.
std::uint64_t tail_word(std::span<const std::uint8_t> bytes, std::size_t at) {
    std::uint64_t tail = 0;
    for (std::size_t i = bytes.size(); i > at; --i) tail = tail << 8 | bytes[i - 1];
    return tail;
}

/// The words that the bytes add, in order: each eight bytes as a little-endian word (in one
/// load), the last few as one word, then the length.
template <typename Take>
void for_each_word(std::span<const std::uint8_t> bytes, Take take) {
    std::size_t at = 0;
    for (; at + 8 <= bytes.size(); at += 8) {
        std::uint64_t word;
        std::memcpy(&word, bytes.data() + at, sizeof word);
        if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
        take(word);
    }
    take(tail_word(bytes, at));
    take(bytes.size());
}

}  // namespace

void ContentHash::add(std::span<const std::uint8_t> bytes) {
    for_each_word(bytes, [this](std::uint64_t word) { state_ = mixed(state_, word); });
}

void ContentHash::add(std::string_view text) {
    add({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
}

std::uint64_t ContentHash::value() const {
    return finished(state_);
}

void HashWords::add(std::span<const std::uint8_t> bytes) {
    if constexpr (std::endian::native == std::endian::little) {
        // The whole words are the bytes as they lie: copied at once, the rest as add takes them.
        const std::size_t whole = bytes.size() / 8, at = words_.size();
        words_.resize(at + whole + 2);
        std::memcpy(words_.data() + at, bytes.data(), whole * 8);
        words_[at + whole] = tail_word(bytes, whole * 8);
        words_[at + whole + 1] = bytes.size();
    } else {
        for_each_word(bytes, [this](std::uint64_t word) { words_.push_back(word); });
    }
}

void HashWords::add(std::string_view text) {
    add({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
}

void hash_values(std::span<const HashWords> hashes, std::span<std::uint64_t> values) {
    // Each step's multiplication waits for the one before it: four chains at once keep the
    // multiplier busy where one would leave it idle most of the time.
    constexpr std::size_t lanes = 4;
    for (std::size_t first = 0; first < hashes.size(); first += lanes) {
        const std::size_t count = std::min(lanes, hashes.size() - first);
        std::uint64_t states[lanes];
        std::size_t common = SIZE_MAX;
        for (std::size_t i = 0; i < count; ++i) {
            states[i] = ContentHash::start;
            common = std::min(common, hashes[first + i].words().size());
        }
        if (count == lanes) {
            const std::uint64_t* w[lanes];
            for (std::size_t i = 0; i < lanes; ++i) w[i] = hashes[first + i].words().data();
            for (std::size_t at = 0; at < common; ++at)
                for (std::size_t i = 0; i < lanes; ++i) states[i] = mixed(states[i], w[i][at]);
        } else {
            common = 0;
        }
        for (std::size_t i = 0; i < count; ++i) {
            const std::vector<std::uint64_t>& words = hashes[first + i].words();
            for (std::size_t at = common; at < words.size(); ++at)
                states[i] = mixed(states[i], words[at]);
            values[first + i] = finished(states[i]);
        }
    }
}

std::string hex_digits(std::uint64_t value, int digits) {
    static constexpr char hex[] = "0123456789abcdef";
    std::string text(static_cast<std::size_t>(digits), '0');
    for (int i = digits - 1; i >= 0; --i, value >>= 4)
        text[static_cast<std::size_t>(i)] = hex[value & 0xF];
    return text;
}
