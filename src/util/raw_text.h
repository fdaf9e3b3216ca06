#pragma once
// Text put together straight in memory, for the forms an export writes once a message: room
// for at most so many bytes is made at the end of a string once, the pieces are stored
// through a pointer with no test of the string's capacity each, and the string is cut to
// what was written when the writer goes. Every caller bounds what it writes beforehand.
#include <charconv>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

class RawText {
  public:
    RawText(std::string& text, std::size_t most) : text_(text) {
        const std::size_t start = text.size();
        text.resize(start + most);
        at_ = text.data() + start;
    }
    ~RawText() { text_.resize(static_cast<std::size_t>(at_ - text_.data())); }
    RawText(const RawText&) = delete;
    RawText& operator=(const RawText&) = delete;

    void put(std::string_view bytes) {
        std::memcpy(at_, bytes.data(), bytes.size());
        at_ += bytes.size();
    }
    void put(char byte) { *at_++ = byte; }
    void decimal(std::uint64_t value) { at_ = std::to_chars(at_, at_ + 20, value).ptr; }
    /// Where the next byte goes, for a writer of its own that returns its end (end_at).
    char* at() const { return at_; }
    void end_at(char* end) { at_ = end; }

  private:
    std::string& text_;
    char* at_;
};
