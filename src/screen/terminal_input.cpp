#include "screen/terminal_input.h"

#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string_view>
#include <utility>

namespace {

constexpr int escape_delay_ms = 25;  // a lone Esc acts at once
constexpr std::size_t read_size = 4096;

sigset_t window_signals() {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGWINCH);
    return signals;
}

}  // namespace

TerminalInput::TerminalInput(int fd, KeyTable keys) : fd_(fd), keys_(std::move(keys)) {
    const sigset_t signals = window_signals();
    sigprocmask(SIG_BLOCK, &signals, nullptr);
    signals_fd_ = signalfd(-1, &signals, SFD_NONBLOCK | SFD_CLOEXEC);
}

TerminalInput::~TerminalInput() {
    if (signals_fd_ >= 0) close(signals_fd_);
    const sigset_t signals = window_signals();
    sigprocmask(SIG_UNBLOCK, &signals, nullptr);
}

TerminalInput::Event TerminalInput::next(KeyCode& key, int timeout_ms) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point until = Clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        if (resized_) {
            resized_ = false;
            return Event::resized;
        }
        if (start_ == pending_.size()) {
            if (gone_) return Event::gone;
            if (timeout_ms < 0) {
                wait_for_bytes(-1);
                continue;
            }
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
            if (left <= 0) return Event::time_up;
            wait_for_bytes(static_cast<int>(left));
            continue;
        }
        const DecodedKey decoded =
            decode_key(std::string_view(pending_).substr(start_), keys_, waited_ || gone_);
        if (decoded.kind == DecodedKey::Kind::need_more) {
            if (!wait_for_bytes(escape_delay_ms)) waited_ = true;
            continue;
        }
        start_ += decoded.length;
        if (start_ == pending_.size()) {
            pending_.clear();
            start_ = 0;
        }
        if (decoded.kind == DecodedKey::Kind::key) {
            key = decoded.key;
            return Event::key;
        }
    }
}

bool TerminalInput::wait_for_bytes(int timeout_ms) {
    pollfd watched[2] = {{fd_, POLLIN, 0}, {signals_fd_, POLLIN, 0}};
    const int count = poll(watched, signals_fd_ >= 0 ? 2 : 1, timeout_ms);
    if (count <= 0) return false;  // the time is up, or a signal interrupted the wait
    if (signals_fd_ >= 0 && (watched[1].revents & POLLIN)) read_signals();
    const std::size_t before = pending_.size();
    if (watched[0].revents & POLLIN) {
        read_bytes();
    } else if (watched[0].revents & (POLLHUP | POLLERR | POLLNVAL)) {
        gone_ = true;
    }
    return pending_.size() > before;
}

void TerminalInput::read_bytes() {
    char buffer[read_size];
    const ssize_t n = ::read(fd_, buffer, sizeof buffer);
    if (n > 0) {
        pending_.append(buffer, static_cast<std::size_t>(n));
        waited_ = false;
    } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
        gone_ = true;
    }
}

void TerminalInput::read_signals() {
    signalfd_siginfo info{};
    while (::read(signals_fd_, &info, sizeof info) == static_cast<ssize_t>(sizeof info))
        if (info.ssi_signo == SIGWINCH) resized_ = true;
}
