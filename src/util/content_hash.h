#pragma once
// A 64-bit hash of bytes, the same on every machine and in every run: what a Message-ID and
// an address are made from, so that they stay with the message's content. Not for secrets.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class ContentHash {
  public:
    /// Adds the bytes and then their length, so "ab" + "c" and "a" + "bc" differ.
    void add(std::span<const std::uint8_t> bytes);
    void add(std::string_view text);
    std::uint64_t value() const;

    static constexpr std::uint64_t start = 14695981039346656037ULL;

  private:
    std::uint64_t state_ = start;
};

/// What a ContentHash would be given, kept as the words it mixes, so that many hashes can be
/// worked out side by side (hash_values) with the same values.
class HashWords {
  public:
    void add(std::span<const std::uint8_t> bytes);
    void add(std::string_view text);
    void clear() { words_.clear(); }
    const std::vector<std::uint64_t>& words() const { return words_; }

  private:
    std::vector<std::uint64_t> words_;
};

/// Each one's ContentHash value, into values (as many).
void hash_values(std::span<const HashWords> hashes, std::span<std::uint64_t> values);

/// The hash as 16 lower-case hexadecimal digits.
std::string hex_digits(std::uint64_t value, int digits = 16);
