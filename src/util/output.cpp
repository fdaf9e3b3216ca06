/*
 * Passes output straight to a string, or to a descriptor by way of a 256 KiB buffer. Small writes
 * gather in the buffer through room_for; large texts and write_pieces empty it first and then
 * bypass it, which keeps the output in order. Failed writes become exceptions in fail_write. The
 * destructor drops those, so a command that wants to hear of a failure calls flush itself.
 */
#include "util/output.h"

#include <sys/ioctl.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <vector>

#include "msgbase/failure.h"
#include "util/encoding.h"
#include "util/exit_status.h"

Output::Output(int fd, std::string name)
    : fd_(fd), name_(std::move(name)), buffer_(std::make_unique<char[]>(buffer_limit)) {}

Output::Output(std::string& sink) : name_("the output"), sink_(&sink) {}

Output::~Output() {
    try {
        flush();
    } catch (const UtilError&) {
        // A destructor cannot report; the commands flush before they finish.
    }
}

// Does not move used_: the caller adds what it really wrote. bytes may be at most buffer_limit,
// since a flush cannot make more room than that. With 262,000 bytes used, asking for 200 passes
// 262,144, so the buffer is flushed and its start returned.
char* Output::room_for(std::size_t bytes) {
    if (used_ + bytes > buffer_limit) flush();
    return buffer_.get() + used_;
}

void Output::write(std::string_view bytes) {
    if (sink_) {
        sink_->append(bytes);
        return;
    }
    // A text as large as half the buffer (an export's block) goes to the descriptor as it is:
    // copied into the buffer first it would cost a second pass over every byte.
    if (bytes.size() >= buffer_limit / 2) {
        flush();
        put_out(bytes.data(), bytes.size());
        return;
    }
    while (!bytes.empty()) {
        const std::size_t piece = std::min(bytes.size(), buffer_limit);
        std::memcpy(room_for(piece), bytes.data(), piece);
        used_ += piece;
        bytes.remove_prefix(piece);
    }
}

void Output::write_pieces(std::span<const std::string_view> pieces) {
    if (sink_) {
        for (const std::string_view piece : pieces) sink_->append(piece);
        return;
    }
    flush();
    std::vector<iovec> left;
    // Empty pieces are left out, since a call with nothing but those would put 0 bytes and be
    // taken for a full disk below.
    for (const std::string_view piece : pieces)
        if (!piece.empty()) left.push_back({const_cast<char*>(piece.data()), piece.size()});
    for (std::size_t first = 0; first < left.size();) {
        // writev refuses more than IOV_MAX pieces in one call, so a longer list goes out in
        // several.
        const int count = static_cast<int>(std::min<std::size_t>(left.size() - first, IOV_MAX));
        const ssize_t put = ::writev(fd_, left.data() + first, count);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) fail_write(put < 0 ? errno : ENOSPC);
        // Past the pieces written whole, into the one written in part.
        for (auto done = static_cast<std::size_t>(put); done > 0;) {
            iovec& piece = left[first];
            const std::size_t taken = std::min(done, piece.iov_len);
            piece.iov_base = static_cast<char*>(piece.iov_base) + taken;
            piece.iov_len -= taken;
            done -= taken;
            if (piece.iov_len == 0) ++first;
        }
    }
}

void Output::fail_write(int error) const {
    const std::string message = "Cannot write " + name_ + ": " + plain_reason(error);
    // A reader that closed its pipe gets its own exception type, so callers can tell it from a
    // real output failure.
    if (error == EPIPE) throw ReaderGone(message);
    throw OutputError(message);
}

void Output::blanks(std::size_t count) {
    if (sink_) {
        sink_->append(count, ' ');
        return;
    }
    while (count > 0) {
        const std::size_t piece = std::min(count, buffer_limit);
        std::memset(room_for(piece), ' ', piece);
        used_ += piece;
        count -= piece;
    }
}

void Output::cp437(std::string_view bytes) {
    if (raw_) return write(bytes);
    if (sink_) return append_cp437_as_utf8(*sink_, bytes);
    // Straight into the buffer, each piece with room for its longest glyphs (three bytes).
    while (!bytes.empty()) {
        // 262,144 / 3 is 87,381 bytes, whose glyphs take at most 262,143, so room_for can always
        // grant it. Any cut will do, as each byte is a character of its own.
        const std::size_t piece = std::min(bytes.size(), buffer_limit / 3);
        char* const start = room_for(3 * piece);
        used_ += static_cast<std::size_t>(put_cp437_as_utf8(start, bytes.substr(0, piece)) - start);
        bytes.remove_prefix(piece);
    }
}

void Output::cp437_padded(std::string_view bytes, std::size_t width) {
    cp437(bytes);
    // Counts stored bytes, not the UTF-8 written: 5 bytes at width 8 get 3 blanks. A longer text
    // is not cut.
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

void Output::put_out(const char* bytes, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t put = ::write(fd_, bytes + done, size - done);
        if (put < 0 && errno == EINTR) continue;
        // A write that puts 0 bytes sets no errno, so it is reported as a full device; going round
        // again could loop forever.
        if (put <= 0) fail_write(put < 0 ? errno : ENOSPC);
        done += static_cast<std::size_t>(put);
    }
}

void Output::flush() {
    const std::size_t used = used_;
    // Cleared before the write, so that after a failure the destructor's flush does not send the
    // same bytes again.
    used_ = 0;
    put_out(buffer_.get(), used);
}
