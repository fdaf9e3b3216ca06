/*
 * Draws a count and a bar over one line of standard error. The constructor decides once whether
 * there is a terminal to draw on; after that set keeps the count and, when the interval has
 * passed, has draw write what progress_line builds. clear erases the line, and the destructor
 * calls it too.
 */
#include "util/progress.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>

#include "util/message_fields.h"

namespace {

constexpr auto draw_interval = std::chrono::milliseconds(100);  // ten a second at most

void write_to(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t put = ::write(fd, text.data() + done, text.size() - done);
        if (put <= 0) return;  // a progress line that cannot be shown is simply not shown
        done += static_cast<std::size_t>(put);
    }
}

}  // namespace

std::string progress_line(const std::string& doing, std::uint64_t done, std::uint64_t total,
                          const std::string& unit, std::size_t columns) {
    if (total == 0)
        return (doing + " " + with_commas(done) + " " + unit)
            .substr(0, columns > 1 ? columns - 1 : 0);
    // Keeps full at or below cells further down; otherwise cells - full would wrap around.
    done = std::min(done, total);
    std::string line = doing + " " + with_commas(done) + " of " + with_commas(total) +
                       (unit.empty() ? "" : " " + unit);
    // The bar takes what the text leaves, up to 40 cells, and none below 10.
    const std::size_t room = columns > line.size() + 4 ? columns - line.size() - 4 : 0;
    const std::size_t cells = std::min<std::size_t>(room, 40);
    if (cells >= 10) {
        const std::size_t full = total ? static_cast<std::size_t>(done * cells / total) : cells;
        line += " [" + std::string(full, '#') + std::string(cells - full, '.') + "]";
    }
    return line.substr(0, columns > 1 ? columns - 1 : 0);
}

Progress::Progress(bool wanted, std::string doing, std::uint64_t total, std::string unit)
    : doing_(std::move(doing)), unit_(std::move(unit)), total_(total) {
    // fd_ stays -1 here, which makes set return before drawing and leaves clear nothing to erase.
    if (!wanted || isatty(STDERR_FILENO) != 1) return;
    fd_ = STDERR_FILENO;
    struct winsize size {};
    if (ioctl(fd_, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) columns_ = size.ws_col;
}

Progress::~Progress() {
    clear();
}

void Progress::clear() {
    if (drawn_) write_to(fd_, "\r\x1b[K");
    drawn_ = false;
}

void Progress::set(std::uint64_t done) {
    // Stored even when nothing is drawn, since advance adds to it.
    done_ = done;
    if (fd_ < 0) return;
    const auto now = std::chrono::steady_clock::now();
    if (now < next_draw_) return;
    next_draw_ = now + draw_interval;
    draw();
}

void Progress::draw() {
    // Appended to, not "literal" + a temporary: that trips g++ 12's false -Wrestrict at -O3.
    std::string line = "\r";
    line += progress_line(doing_, done_, total_, unit_, columns_);
    line += "\x1b[K";
    write_to(fd_, line);
    drawn_ = true;
}
