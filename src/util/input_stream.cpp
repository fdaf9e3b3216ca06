/*
 * Hands out a file's bytes from one 1 MiB buffer that refill overwrites, so a view into it holds
 * only until the next refill. at_ and end_ bound the bytes not yet handed out, and consumed_
 * counts the pieces before them. tail uses pread, which leaves the file position, and so the
 * stream, where it was.
 */
#include "util/input_stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "msgbase/failure.h"
#include "util/exit_status.h"

namespace {

constexpr std::size_t buffer_size = std::size_t{1} << 20;

}  // namespace

InputStream::InputStream(const std::string& file)
    : standard_input_(file == "-"), name_(standard_input_ ? std::string("standard input") : file) {
    fd_ = standard_input_ ? STDIN_FILENO : open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0)
        throw UtilError(exit_status::unreadable,
                        "Cannot open " + name_ + ": " + plain_reason(errno));
    struct stat status;
    if (fstat(fd_, &status) == 0 && S_ISREG(status.st_mode))
        size_ = static_cast<std::uint64_t>(status.st_size);
    buffer_.resize(buffer_size);
}

InputStream::~InputStream() {
    if (!standard_input_) close(fd_);
}

bool InputStream::refill() {
    // Counts the old piece before end_ is cleared, as if all of it was handed out: call refill
    // only when at_ has reached end_.
    consumed_ += end_;
    at_ = end_ = 0;
    for (;;) {
        const ssize_t got = read(fd_, buffer_.data(), buffer_.size());
        if (got < 0 && errno == EINTR) continue;
        if (got < 0)
            throw UtilError(exit_status::unreadable,
                            "Cannot read " + name_ + ": " + plain_reason(errno));
        end_ = static_cast<std::size_t>(got);
        return got > 0;
    }
}

std::string InputStream::tail(std::size_t length) const {
    if (!size_) return {};
    // Of 100 bytes, a length of 30 starts at 70; a length of 200 starts at 0 instead of wrapping
    // below it.
    const std::uint64_t from = *size_ > length ? *size_ - length : 0;
    std::string text(static_cast<std::size_t>(*size_ - from), '\0');
    const ssize_t got = pread(fd_, text.data(), text.size(), static_cast<off_t>(from));
    text.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    return text;
}

bool InputStream::next_line(std::string_view& line, std::string& spill, std::size_t longest) {
    spill.clear();
    for (bool spilled = false;; spilled = true) {
        if (at_ == end_ && !refill()) {
            // A last line without an LF still counts; after a final LF no empty line follows.
            line = spill;
            return spilled && !spill.empty();
        }
        const char* from = buffer_.data() + at_;
        const auto* lf = static_cast<const char*>(std::memchr(from, '\n', end_ - at_));
        const std::size_t length = lf ? static_cast<std::size_t>(lf - from) : end_ - at_;
        if (spill.size() + length > longest)
            throw UtilError(exit_status::usage, name_ + ": a line longer than " +
                                                    std::to_string(longest) + " bytes at byte " +
                                                    std::to_string(offset()));
        at_ += length + (lf ? 1 : 0);
        // A line that lies whole in the buffer is passed without a copy; one that crosses its end
        // is gathered in spill, since refill overwrites its start.
        if (lf && !spilled) {
            line = {from, length};
            return true;
        }
        spill.append(from, length);
        if (lf) {
            line = spill;
            return true;
        }
    }
}
