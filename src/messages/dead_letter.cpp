/*
 * Turns the grid's cells into trimmed UTF-8 text, puts mail headers above it and appends the
 * result to dead.letter in the home directory. keep_dead_letter runs these steps in order and
 * returns early when the text is blank or no home directory is found. A file error travels up as
 * an errno value and ends in the sentence returned for the operator.
 */
#include "messages/dead_letter.h"

#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <string_view>

#include "msgbase/failure.h"
#include "screen/cp437.h"

namespace {

// Code page 437 text as UTF-8; bytes below 32 as their glyphs, so no control reaches the file.
void append_text(std::string& out, std::string_view text) {
    for (char ch : text) {
        const auto byte = static_cast<std::uint8_t>(ch);
        append_utf8(out, byte >= 0x20 && byte < 0x7F ? byte : cp437_glyph(byte));
    }
}

// The grid's lines without their trailing blanks, and without the blank lines at the end.
std::string grid_text(const TextGrid& grid) {
    std::string text;
    std::size_t kept = 0;  // the length up to the last line with something on it
    for (int line = 0; line < grid_lines; ++line) {
        std::string_view cells(reinterpret_cast<const char*>(grid.cells.data()) + line * grid_width,
                               grid_width);
        const auto last = cells.find_last_not_of(' ');
        if (last != std::string_view::npos) append_text(text, cells.substr(0, last + 1));
        // The extra 1 counts the newline added just below. With HI on the first line and nothing
        // after it, kept is 3 and the resize drops the later newlines; a blank grid leaves 0 and
        // gives an empty string.
        if (last != std::string_view::npos) kept = text.size() + 1;
        text += '\n';
    }
    text.resize(kept);
    return text;
}

std::string home_directory() {
    // An empty HOME counts as unset; otherwise the path would become /dead.letter in the root
    // directory.
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] != '\0') return home;
    if (const passwd* entry = getpwuid(getuid()); entry != nullptr && entry->pw_dir != nullptr)
        return entry->pw_dir;
    return {};
}

std::string letter(const MessageHeader& header, const std::string& text) {
    const std::time_t now = std::time(nullptr);
    char date[64] = "";
    tm local{};
    if (localtime_r(&now, &local) != nullptr)
        std::strftime(date, sizeof date, "%a %b %e %H:%M:%S %Y", &local);
    // The From line without a colon starts a message in the Unix mailbox format.
    std::string out = std::string("From papyron ") + date + "\n";
    for (const auto& [label, field] :
         {std::pair{"To: ", header_text(header.to)}, std::pair{"From: ", header_text(header.from)},
          std::pair{"Re: ", header_text(header.re)}}) {
        out += label;
        append_text(out, field);
        out += '\n';
    }
    return out + "\n" + text + "\n";
}

bool append_to_file(const std::string& path, const std::string& bytes, int& error) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        error = errno;
        return false;
    }
    std::size_t done = 0;
    while (done < bytes.size()) {
        // A write may take only part of the bytes, so each pass resumes at done.
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A write returning 0 sets no errno, so it is reported as a full disk.
            error = n < 0 ? errno : ENOSPC;
            ::close(fd);
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    // Some file systems report a failed write only at close.
    if (::close(fd) != 0) {
        error = errno;
        return false;
    }
    return true;
}

}  // namespace

std::string keep_dead_letter(const MessageHeader& header, const TextGrid& grid) {
    const std::string text = grid_text(grid);
    if (text.empty()) return {};
    const std::string home = home_directory();
    if (home.empty()) return "the unsaved message could not be kept: there is no home directory";
    const std::string path = home + "/dead.letter";
    int error = 0;
    if (!append_to_file(path, letter(header, text), error))
        return "the unsaved message could not be kept in " + path + ": " + plain_reason(error);
    return "the unsaved message was added to " + path;
}
