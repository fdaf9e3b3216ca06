/*
 * Rewrites a message count in place on standard error when that is a terminal. show draws at most
 * once per 100 ms and sets shown_, which clear needs to know whether there is a line to erase.
 */
#include "util/progress_line.h"

#include <unistd.h>

#include "util/message_fields.h"

namespace {

void write_to_terminal(const std::string& text) {
    // A progress line lost to a failed write loses nothing else: the result is not looked at.
    [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, text.data(), text.size());
}

}  // namespace

ProgressLine::ProgressLine(std::string doing, std::size_t total)
    : doing_(std::move(doing)), total_(total), terminal_(isatty(STDERR_FILENO) == 1) {}

void ProgressLine::show(std::size_t done) {
    if (!terminal_) return;
    const auto now = std::chrono::steady_clock::now();
    if (now < next_) return;
    next_ = now + std::chrono::milliseconds(100);
    // A total of 0, or one that done has passed, is left out, and the count stands alone.
    const std::string count = total_ >= done && total_ > 0
                                  ? with_commas(done) + " of " + counted(total_, "message")
                                  : counted(done, "message");
    write_to_terminal("\r" + doing_ + " " + count + "\x1b[K");
    shown_ = true;
}

void ProgressLine::clear() {
    if (!shown_) return;
    write_to_terminal("\r\x1b[K");
    // Makes a second clear, such as the destructor's, write nothing.
    shown_ = false;
}
