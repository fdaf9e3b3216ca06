#pragma once
// A file named on the command line (or standard input for "-") read as a stream through a
// buffer of its own, byte by byte as a parser asks for them: memory does not grow with the
// file. The iterators are what nlohmann-json's SAX parser reads from.
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class InputStream {
  public:
    /// Opens file ("-": standard input); a UtilError (3) naming it when it cannot be opened.
    explicit InputStream(const std::string& file);
    ~InputStream();
    InputStream(const InputStream&) = delete;
    InputStream& operator=(const InputStream&) = delete;

    /// "standard input" or the file's name, for messages.
    const std::string& name() const { return name_; }
    /// Whether no byte is left; reads the next piece when the buffer is used up (a
    /// UtilError (3) when a read fails).
    bool at_end() { return at_ == end_ && !refill(); }
    char current() const { return buffer_[at_]; }
    void advance() {
        ++at_;
        ++since_mark_;
    }
    /// The bytes read but not yet handed out, the next piece read when there are none; empty
    /// at the end of the file. consume hands out the first n of them.
    std::string_view buffered() {
        if (at_ == end_) refill();
        return {buffer_.data() + at_, end_ - at_};
    }
    void consume(std::size_t n) {
        at_ += n;
        since_mark_ += n;
    }
    /// Bytes handed out since the last mark: the length of the token being read.
    std::uint64_t since_mark() const { return since_mark_; }
    void mark() { since_mark_ = 0; }
    /// Bytes handed out so far.
    std::uint64_t offset() const { return consumed_ + at_; }
    /// The file's size when it is a regular file.
    std::optional<std::uint64_t> size() const { return size_; }
    /// Up to length bytes at the end of a regular file, read on their own; empty otherwise.
    std::string tail(std::size_t length) const;
    /// The next line, without its LF (a CR before it is kept), in line: a view of the buffer,
    /// or of spill when the line crosses the buffer's end. False at the end of the file. A
    /// line longer than longest is a UtilError (2) naming its place.
    bool next_line(std::string_view& line, std::string& spill, std::size_t longest);

    struct Iterator {
        using iterator_category = std::input_iterator_tag;
        using value_type = char;
        using difference_type = std::ptrdiff_t;
        using pointer = const char*;
        using reference = char;
        InputStream* stream = nullptr;  // null: the end
        char operator*() const { return stream->current(); }
        Iterator& operator++() {
            stream->advance();
            return *this;
        }
        void operator++(int) { stream->advance(); }
        bool operator==(const Iterator& other) const { return ended() == other.ended(); }
        bool ended() const { return stream == nullptr || stream->at_end(); }
    };
    Iterator begin() { return {this}; }
    Iterator end() { return {}; }

  private:
    bool refill();
    int fd_ = -1;
    bool standard_input_;
    std::string name_;
    std::optional<std::uint64_t> size_;
    std::vector<char> buffer_;
    std::size_t at_ = 0, end_ = 0;
    std::uint64_t consumed_ = 0;  // bytes before the buffer's
    std::uint64_t since_mark_ = 0;
};
