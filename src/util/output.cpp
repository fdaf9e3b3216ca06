#include "util/output.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "util/encoding.h"
#include "util/exit_status.h"

Output::Output(int fd, std::string name) : fd_(fd), name_(std::move(name)) {
    buffer_.reserve(buffer_limit + 4096);
}

Output::Output(std::string& sink) : name_("the output"), sink_(&sink) {}

Output::~Output() {
    try {
        flush();
    } catch (const UtilError&) {
        // A destructor cannot report; the commands flush before they finish.
    }
}

void Output::write(std::string_view bytes) {
    if (sink_) {
        sink_->append(bytes);
        return;
    }
    buffer_.append(bytes);
    if (buffer_.size() >= buffer_limit) flush();
}

void Output::blanks(std::size_t count) {
    std::string& to = sink_ ? *sink_ : buffer_;
    to.append(count, ' ');
    if (!sink_ && buffer_.size() >= buffer_limit) flush();
}

void Output::cp437(std::string_view bytes) {
    if (raw_) return write(bytes);
    if (sink_) return append_cp437_as_utf8(*sink_, bytes);
    append_cp437_as_utf8(buffer_, bytes);
    if (buffer_.size() >= buffer_limit) flush();
}

void Output::cp437_padded(std::string_view bytes, std::size_t width) {
    cp437(bytes);
    if (bytes.size() < width) blanks(width - bytes.size());
}

void Output::set_raw(bool raw) {
    if (raw && is_terminal())
        throw UsageError(
            "--raw writes the stored bytes only to a file or a pipe, not to a terminal");
    raw_ = raw;
}

bool Output::is_terminal() const {
    return !sink_ && isatty(fd_) == 1;
}

std::size_t Output::columns() const {
    struct winsize size {};
    if (!sink_ && ioctl(fd_, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
    return 80;
}

void Output::flush() {
    std::size_t done = 0;
    while (done < buffer_.size()) {
        const ssize_t put = ::write(fd_, buffer_.data() + done, buffer_.size() - done);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) {
            const int error = put < 0 ? errno : ENOSPC;
            buffer_.clear();
            throw OutputError("Cannot write " + name_ + ": " + std::strerror(error));
        }
        done += static_cast<std::size_t>(put);
    }
    buffer_.clear();
}
