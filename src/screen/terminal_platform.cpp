// The terminal platform's life cycle, keys and sound; its drawing is in terminal_drawing.cpp.
#include "screen/terminal_platform.h"

#define NCURSES_WIDECHAR 1
#include <linux/kd.h>
#include <ncursesw/curses.h>
#include <ncursesw/term.h>
#undef bell  // terminfo capability macros that clash with the platform's names
#undef tone
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <stdexcept>
#include <string>

#include "screen/size_notice.h"
#include "screen/terminal_restore.h"
#include "screen/terminal_terminfo.h"

namespace {

// xterm's "meta sends escape" (DECSET 1036), its value saved first and put back at the end
// (XTSAVE / XTRESTORE), so that Alt comes as ESC before the key and not as an 8-bit byte.
constexpr char meta_sends_escape_on[] = "\033[?1036s\033[?1036h";
constexpr char meta_sends_escape_back[] = "\033[?1036r";

void write_out(const char* bytes) {
    (void)!::write(STDOUT_FILENO, bytes, std::strlen(bytes));
}

void append_capability(std::string& bytes, const char* name) {
    if (const char* value = capability(name)) bytes += value;
}

// What puts the terminal back: normal attributes, the cursor, the cursor keys and the screen.
std::string restoring_bytes(bool shape_sequences) {
    std::string bytes;
    for (const char* name : {"sgr0", "cnorm", "rmkx", "rmcup"}) append_capability(bytes, name);
    if (shape_sequences) bytes += capability("Se") ? capability("Se") : "\033[0 q";
    return bytes + meta_sends_escape_back;
}

// Whether a shell with job control runs the program: it is then in a process group of its
// own (a shell without job control runs it in the shell's), and a stop was not ruled out.
bool shell_has_job_control() {
    struct sigaction stop {};
    if (sigaction(SIGTSTP, nullptr, &stop) != 0 || stop.sa_handler == SIG_IGN) return false;
    return getpgrp() != getsid(0) && tcgetpgrp(STDIN_FILENO) == getpgrp();
}

// Stops the program's job as Ctrl-Z in a shell does, whatever handler the terminal library
// has for it; returns once the job is continued.
void stop_job() {
    struct sigaction stop {
    }, previous{};
    stop.sa_handler = SIG_DFL;
    sigemptyset(&stop.sa_mask);
    sigaction(SIGTSTP, &stop, &previous);
    sigset_t only_stop, mask;
    sigemptyset(&only_stop);
    sigaddset(&only_stop, SIGTSTP);
    sigprocmask(SIG_UNBLOCK, &only_stop, &mask);
    kill(0, SIGTSTP);
    sigprocmask(SIG_SETMASK, &mask, nullptr);
    sigaction(SIGTSTP, &previous, nullptr);
}

constexpr KeyCode ctrl_z = 26;

}  // namespace

// --- life cycle ------------------------------------------------------------------------------

TerminalPlatform::TerminalPlatform() {
    open_terminal();
}

TerminalPlatform::~TerminalPlatform() {
    shutdown();
}

void TerminalPlatform::open_terminal() {
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO))
        throw std::runtime_error("standard input and output must be a terminal");
    use_utf8_locale();
    start_emergency_restore();
    use_extended_names(TRUE);
    job_control_ = shell_has_job_control();  // before the terminal library takes SIGTSTP
    const std::string type = terminal_type_for_colours();
    SCREEN* screen = newterm(type.empty() ? nullptr : type.c_str(), stdout, stdin);
    if (screen == nullptr) {
        stop_emergency_restore();
        throw std::runtime_error("unknown terminal type (check TERM)");
    }
    set_term(screen);
    // A terminal that cannot place its cursor (TERM=dumb) would show the screen as a scroll
    // of stray lines.
    if (capability("cup") == nullptr) {
        endwin();
        delscreen(screen);
        stop_emergency_restore();
        throw std::runtime_error("the terminal type " + type +
                                 " cannot place the cursor (check TERM)");
    }
    open_ = true;
    raw();  // Ctrl-C, Ctrl-S, Ctrl-Z are keys, as on the PC
    noecho();
    nonl();
    keypad(stdscr, TRUE);  // the keypad's application mode; the keys are decoded here
    meta(stdscr, TRUE);
    write_out(meta_sends_escape_on);
    // The screen is drawn in full before each key is read, however many are waiting.
    typeahead(-1);
    input_ =
        std::make_unique<TerminalInput>(STDIN_FILENO, make_key_table(described_key_sequences()));
    choose_palette();
    vt_speaker_ = ioctl(STDOUT_FILENO, KIOCSOUND, 0) == 0;
    shape_sequences_ = capability("Ss") != nullptr;
    arm_emergency_restore(restoring_bytes(shape_sequences_));
    curs_set(0);
}

void TerminalPlatform::shutdown() {
    if (!open_) return;
    open_ = false;
    tone_off();
    stop_emergency_restore();
    input_.reset();
    give_terminal_back();
}

void TerminalPlatform::give_terminal_back() {
    endwin();
    if (shape_sequences_ && shape_known_)
        write_out(capability("Se") ? capability("Se") : "\033[0 q");
    write_out(meta_sends_escape_back);
}

void TerminalPlatform::suspend() {
    tone_off();
    give_terminal_back();
    stop_job();
    // Continued: the modes again, and the window's size, which may have changed meanwhile.
    reset_prog_mode();
    write_out(meta_sends_escape_on);
    shape_known_ = false;
    follow_window_size();
}

// --- keys ------------------------------------------------------------------------------------

KeyCode TerminalPlatform::read_key() {
    return next_key(-1);
}

KeyCode TerminalPlatform::read_key_within(unsigned milliseconds) {
    return next_key(static_cast<int>(milliseconds));
}

KeyCode TerminalPlatform::next_key(int timeout_ms) {
    if (!open_) throw std::logic_error("read_key after the terminal was shut down");
    for (;;) {
        KeyCode key = 0;
        if (!typed_key(key, timeout_ms)) return 0;
        if (key == ctrl_z && job_control_) {
            suspend();
            continue;
        }
        if (window_too_small()) {
            hold_or_quit(key);
            continue;
        }
        if (key == key::f12) {
            scroll_lock_ = !scroll_lock_;
            present(cells_, cursor_);
            continue;
        }
        return key;
    }
}

bool TerminalPlatform::typed_key(KeyCode& key, int timeout_ms) {
    for (;;) {
        if (!held_keys_.empty() && !window_too_small()) {
            key = held_keys_.front();
            held_keys_.pop_front();
            return true;
        }
        switch (input_->next(key, timeout_ms)) {
            case TerminalInput::Event::time_up:
                return false;
            case TerminalInput::Event::gone:
                if (input_->told_to_end() != 0 && !input_->hung_up())
                    throw TerminalLost(TerminalLost::Cause::told_to_end, input_->told_to_end());
                throw TerminalLost(input_->hung_up());
            case TerminalInput::Event::resized:
                follow_window_size();
                continue;
            case TerminalInput::Event::key:
                return true;
        }
    }
}

void TerminalPlatform::hold_or_quit(KeyCode key) {
    constexpr std::size_t most_held_keys = 4096;  // a paste into a small window, not a flood
    if (quits_from_size_notice(key)) throw TerminalLost(TerminalLost::Cause::quit);
    if (held_keys_.size() < most_held_keys) held_keys_.push_back(key);
}

// --- sound and time --------------------------------------------------------------------------

void TerminalPlatform::tone(unsigned hertz) {
    if (hertz <= 18 || !open_) return;
    if (vt_speaker_ && ioctl(STDOUT_FILENO, KIOCSOUND, 1193180 / hertz) == 0) return;
    beep();  // the terminal's bell, or its flash where it has none
}

void TerminalPlatform::tone_off() {
    if (vt_speaker_) ioctl(STDOUT_FILENO, KIOCSOUND, 0);
}

void TerminalPlatform::tone_for(unsigned hertz, unsigned milliseconds) {
    if (hertz <= 18 || !open_) return;
    if (vt_speaker_ && ioctl(STDOUT_FILENO, KIOCSOUND, 1193180 / hertz) == 0) {
        input_->after(
            milliseconds, [](void* self) { static_cast<TerminalPlatform*>(self)->tone_off(); },
            this);
        return;
    }
    beep();
}

void TerminalPlatform::bell() {
    (void)!::write(STDOUT_FILENO, "\a", 1);
}

void TerminalPlatform::delay_ms(unsigned milliseconds) {
    timespec left{static_cast<time_t>(milliseconds / 1000),
                  static_cast<long>(milliseconds % 1000) * 1000000L};
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}

void end_as_signalled(const TerminalLost& lost) {
    const int signal_number = lost.ending_signal();
    if (signal_number == 0) return;
    std::fflush(nullptr);
    std::signal(signal_number, SIG_DFL);
    sigset_t ending;
    sigemptyset(&ending);
    sigaddset(&ending, signal_number);
    sigprocmask(SIG_UNBLOCK, &ending, nullptr);
    std::raise(signal_number);
}
