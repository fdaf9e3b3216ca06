#pragma once
// A 64-bit hash of bytes, the same on every machine and in every run: what a Message-ID and
// an address are made from, so that they stay with the message's content. Not for secrets.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

class ContentHash {
  public:
    /// Adds the bytes and then their length, so "ab" + "c" and "a" + "bc" differ.
    void add(std::span<const std::uint8_t> bytes);
    void add(std::string_view text);
    std::uint64_t value() const;

  private:
    void mix(std::uint64_t word);
    std::uint64_t state_ = 14695981039346656037ULL;
};

/// The hash as 16 lower-case hexadecimal digits.
std::string hex_digits(std::uint64_t value, int digits = 16);
