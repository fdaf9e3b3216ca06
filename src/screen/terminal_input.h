#pragma once
// The terminal's input as the program waits for it: the bytes decoded to keys as they come,
// a change of the window's size, and the end of the terminal. It reads the bytes itself, so
// that what a byte means is decided by the key decoder alone.
#include <cstddef>
#include <string>

#include "screen/terminal_keys.h"

class TerminalInput {
  public:
    enum class Event { key, resized, gone, time_up };

    /// A lone Esc acts this long after it came, when no more of a sequence follows.
    static constexpr int default_escape_delay_ms = 25;

    /// Reads from the file descriptor; takes SIGWINCH, and SIGHUP, SIGTERM and SIGQUIT (the
    /// end of the input), as events instead of signals.
    TerminalInput(int fd, KeyTable keys, int escape_delay_ms = default_escape_delay_ms);
    ~TerminalInput();
    TerminalInput(const TerminalInput&) = delete;
    TerminalInput& operator=(const TerminalInput&) = delete;

    /// Waits for the next event, at most timeout_ms when that is not -1 (then Event::time_up);
    /// for Event::key the key is in `key`. Once the terminal is gone, the keys read before
    /// are still delivered, then Event::gone.
    Event next(KeyCode& key, int timeout_ms = -1);
    /// Whether the terminal went away with a hang-up (SIGHUP).
    bool hung_up() const { return hung_up_; }
    /// SIGTERM or SIGQUIT when the input ended because the program was told to end; else 0.
    int told_to_end() const { return told_to_end_; }
    /// Calls `action` once, the given time from now, while waiting or when next asked for a key.
    void after(unsigned milliseconds, void (*action)(void*), void* argument);

  private:
    /// Waits at most the time (-1: no limit) for bytes or a signal; whether bytes came.
    bool wait_for_bytes(int timeout_ms);
    /// Waits the Esc delay for the rest of a sequence; whether bytes came.
    bool wait_for_more_bytes();
    void read_bytes();
    void read_signals();
    void run_timer();

    int fd_;
    int escape_delay_ms_;
    int signals_fd_ = -1;
    KeyTable keys_;
    std::string pending_;  // bytes read and not yet decoded, from `start_` on
    std::size_t start_ = 0;
    bool waited_ = false;  // the pending bytes have waited the Esc delay for more
    bool resized_ = false;
    bool gone_ = false;  // end of file, a hang-up or an I/O error
    bool hung_up_ = false;
    int told_to_end_ = 0;
    int timer_fd_ = -1;
    void (*timer_action_)(void*) = nullptr;
    void* timer_argument_ = nullptr;
};
