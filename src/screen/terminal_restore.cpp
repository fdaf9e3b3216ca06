#include "screen/terminal_restore.h"

#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

namespace {

// The one piece of static state in the program: a signal handler can reach nothing else.
// It holds, prepared in advance, the bytes and terminal modes that put the terminal back.
struct EmergencyRestore {
    volatile std::sig_atomic_t armed = 0;
    char bytes[512] = {};
    std::size_t length = 0;
    termios modes{};
    bool have_modes = false;
    struct sigaction previous[NSIG] = {};
};

EmergencyRestore& emergency() {
    static EmergencyRestore record;
    return record;
}

constexpr int leaving_signals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGABRT,
                                   SIGSEGV, SIGBUS, SIGFPE, SIGILL};

bool is_fault(int signal_number) {
    return signal_number == SIGSEGV || signal_number == SIGBUS || signal_number == SIGFPE ||
           signal_number == SIGILL;
}

// Async-signal-safe: write(2) and tcsetattr(3) only.
void restore_now() {
    EmergencyRestore& record = emergency();
    if (!record.armed) return;
    record.armed = 0;
    std::size_t done = 0;
    while (done < record.length) {
        const ssize_t n = ::write(STDOUT_FILENO, record.bytes + done, record.length - done);
        if (n <= 0 && errno != EINTR) break;
        if (n > 0) done += static_cast<std::size_t>(n);
    }
    if (record.have_modes) ::tcsetattr(STDIN_FILENO, TCSANOW, &record.modes);
}

extern "C" void restore_and_reraise(int signal_number, siginfo_t* info, void*) {
    const int saved_errno = errno;
    restore_now();
    ::sigaction(signal_number, &emergency().previous[signal_number], nullptr);
    // A real fault happens again on return, now in the previous handler (or the default);
    // anything sent is raised again.
    if (!is_fault(signal_number) || info == nullptr || info->si_code <= 0) ::raise(signal_number);
    errno = saved_errno;
}

extern "C" void restore_at_exit() {
    restore_now();
}

}  // namespace

void start_emergency_restore() {
    EmergencyRestore& record = emergency();
    record.have_modes = tcgetattr(STDIN_FILENO, &record.modes) == 0;
    struct sigaction action {};
    action.sa_sigaction = restore_and_reraise;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    for (int signal_number : leaving_signals)
        ::sigaction(signal_number, &action, &record.previous[signal_number]);
}

void arm_emergency_restore(std::string_view bytes) {
    EmergencyRestore& record = emergency();
    record.length = std::min(bytes.size(), sizeof record.bytes);
    std::memcpy(record.bytes, bytes.data(), record.length);
    record.armed = 1;
    static const bool exit_hook = std::atexit(restore_at_exit) == 0;
    (void)exit_hook;
}

void stop_emergency_restore() {
    EmergencyRestore& record = emergency();
    record.armed = 0;
    for (int signal_number : leaving_signals)
        ::sigaction(signal_number, &record.previous[signal_number], nullptr);
}
