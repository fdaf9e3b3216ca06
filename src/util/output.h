#pragma once
// Where a command's output goes: standard output, a file (-o) or, in tests, a string. Text
// from the base is written as UTF-8 glyphs, or as the stored bytes in raw mode.
#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <string_view>

class Output {
  public:
    /// Writes to an open descriptor, which stays the caller's; name is for error messages.
    Output(int fd, std::string name);
    /// Collects everything in sink (tests, and commands that build a piece first).
    explicit Output(std::string& sink);
    ~Output();
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;

    /// Writes bytes as they are (UTF-8 made by the program, or JSON).
    void write(std::string_view bytes);
    void write(char byte) { write(std::string_view(&byte, 1)); }
    /// Writes the pieces one after another; to a descriptor in as few calls as the system
    /// takes, straight from where they lie (an export's block cut where it inserts text).
    void write_pieces(std::span<const std::string_view> pieces);
    /// Writes count blanks.
    void blanks(std::size_t count);
    /// Writes code page 437 bytes from the base: their glyphs in UTF-8, or as stored when raw.
    void cp437(std::string_view bytes);
    /// The same, padded with blanks to width characters (one byte is one character).
    void cp437_padded(std::string_view bytes, std::size_t width);

    /// Raw mode: stored bytes instead of glyphs. Refused (UsageError) on a terminal, where
    /// control bytes could act on it.
    void set_raw(bool raw);
    bool raw() const { return raw_; }
    bool is_terminal() const;
    /// The terminal's width in columns (80 when it does not say).
    std::size_t columns() const;

    /// Hands everything buffered to the descriptor; a failed write is an OutputError naming
    /// the output and the reason (status 3), a ReaderGone where the reader closed its pipe.
    void flush();

  private:
    /// Room for bytes at the buffer's end, flushing first where it has too little.
    char* room_for(std::size_t bytes);
    /// Writes bytes to the descriptor whole, or throws the OutputError.
    void put_out(const char* bytes, std::size_t size);
    /// The OutputError for a write that failed with error.
    [[noreturn]] void fail_write(int error) const;

    static constexpr std::size_t buffer_limit = std::size_t{1} << 18;
    int fd_ = -1;
    std::string name_;
    std::string* sink_ = nullptr;
    std::unique_ptr<char[]> buffer_;  // buffer_limit bytes, of which used_ hold output
    std::size_t used_ = 0;
    bool raw_ = false;
};
