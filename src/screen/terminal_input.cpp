#include "screen/terminal_input.h"

#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <string_view>
#include <utility>

namespace {

constexpr std::size_t read_size = 4096;

sigset_t watched_signals() {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGWINCH);
    sigaddset(&signals, SIGHUP);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGQUIT);
    return signals;
}

// Signals that end the program: read as the end of the input, so that an unsaved text is
// kept before the program ends with them.
bool ends_the_program(std::uint32_t signal_number) {
    return signal_number == SIGHUP || signal_number == SIGTERM || signal_number == SIGQUIT;
}

long long milliseconds_of(const timespec& time) {
    return static_cast<long long>(time.tv_sec) * 1000 + time.tv_nsec / 1000000;
}

}  // namespace

TerminalInput::TerminalInput(int fd, KeyTable keys, int escape_delay_ms)
    : fd_(fd), escape_delay_ms_(escape_delay_ms), keys_(std::move(keys)) {
    const sigset_t signals = watched_signals();
    sigprocmask(SIG_BLOCK, &signals, nullptr);
    signals_fd_ = signalfd(-1, &signals, SFD_NONBLOCK | SFD_CLOEXEC);
    timer_fd_ = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
}

TerminalInput::~TerminalInput() {
    if (signals_fd_ >= 0) close(signals_fd_);
    if (timer_fd_ >= 0) close(timer_fd_);
    sigset_t signals = watched_signals();
    // Once the terminal is gone a signal that ends the program may be on its way: it waits
    // until the program has said what it kept (end_as_signalled).
    if (gone_) {
        sigdelset(&signals, SIGHUP);
        sigdelset(&signals, SIGTERM);
        sigdelset(&signals, SIGQUIT);
    }
    sigprocmask(SIG_UNBLOCK, &signals, nullptr);
}

TerminalInput::Event TerminalInput::next(KeyCode& key, int timeout_ms) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point until = Clock::now() + std::chrono::milliseconds(timeout_ms);
    run_timer();          // a timer due while the program was busy
    bool looked = false;  // a time already up still looks once at what the terminal sent
    for (;;) {
        if (resized_) {
            resized_ = false;
            return Event::resized;
        }
        if (start_ == pending_.size()) {
            if (gone_) {
                read_signals();  // whether a hang-up came with the end
                return Event::gone;
            }
            if (timeout_ms < 0) {
                wait_for_bytes(-1);
                continue;
            }
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
            if (left <= 0 && looked) return Event::time_up;
            looked = true;
            wait_for_bytes(static_cast<int>(std::max<long long>(left, 0)));
            continue;
        }
        const DecodedKey decoded =
            decode_key(std::string_view(pending_).substr(start_), keys_, waited_ || gone_);
        if (decoded.kind == DecodedKey::Kind::need_more) {
            if (!wait_for_more_bytes()) waited_ = true;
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

void TerminalInput::after(unsigned milliseconds, void (*action)(void*), void* argument) {
    itimerspec when{};
    when.it_value.tv_sec = static_cast<time_t>(milliseconds / 1000);
    when.it_value.tv_nsec = static_cast<long>(milliseconds % 1000) * 1000000L + 1;
    if (timer_fd_ < 0 || timerfd_settime(timer_fd_, 0, &when, nullptr) != 0) {
        action(argument);  // no timer: at once rather than never
        return;
    }
    timer_action_ = action;
    timer_argument_ = argument;
}

void TerminalInput::run_timer() {
    if (timer_action_ == nullptr) return;
    std::uint64_t expirations = 0;
    if (::read(timer_fd_, &expirations, sizeof expirations) != sizeof expirations) return;
    auto action = std::exchange(timer_action_, nullptr);
    action(timer_argument_);
}

bool TerminalInput::wait_for_more_bytes() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const long long deadline = milliseconds_of(now) + escape_delay_ms_;
    // A signal or the timer may end a wait early: the sequence still gets its whole delay.
    for (long long left = escape_delay_ms_; left > 0 && !gone_;) {
        if (wait_for_bytes(static_cast<int>(left))) return true;
        clock_gettime(CLOCK_MONOTONIC, &now);
        left = deadline - milliseconds_of(now);
    }
    return false;
}

bool TerminalInput::wait_for_bytes(int timeout_ms) {
    // The terminal, its signals and the timer; a closed descriptor (-1) is left out by poll.
    pollfd watched[3] = {{fd_, POLLIN, 0}, {signals_fd_, POLLIN, 0}, {timer_fd_, POLLIN, 0}};
    const int count = poll(watched, 3, timeout_ms);
    if (count <= 0) return false;  // the time is up, or a signal interrupted the wait
    if (watched[1].revents & POLLIN) read_signals();
    if (watched[2].revents & POLLIN) run_timer();
    const std::size_t before = pending_.size();
    if (watched[0].revents & POLLIN) {
        read_bytes();
    } else if (watched[0].revents & (POLLHUP | POLLERR | POLLNVAL)) {
        gone_ = true;
        hung_up_ = hung_up_ || (watched[0].revents & POLLHUP) != 0;
    }
    return pending_.size() > before;
}

void TerminalInput::read_bytes() {
    char buffer[read_size];
    const ssize_t n = ::read(fd_, buffer, sizeof buffer);
    if (n > 0) {
        // Decoded bytes go before the buffer grows, so a long paste never piles up.
        pending_.erase(0, start_);
        start_ = 0;
        pending_.append(buffer, static_cast<std::size_t>(n));
        waited_ = false;
    } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
        gone_ = true;
    }
}

void TerminalInput::read_signals() {
    signalfd_siginfo info{};
    while (::read(signals_fd_, &info, sizeof info) == static_cast<ssize_t>(sizeof info))
        if (info.ssi_signo == SIGWINCH) {
            resized_ = true;
        } else if (ends_the_program(info.ssi_signo)) {
            gone_ = true;
            hung_up_ = hung_up_ || info.ssi_signo == SIGHUP;
            if (told_to_end_ == 0 && info.ssi_signo != SIGHUP)
                told_to_end_ = static_cast<int>(info.ssi_signo);
        }
}
