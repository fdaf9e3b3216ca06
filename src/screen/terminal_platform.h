#pragma once
// The platform of a real terminal (ncursesw): the cell screen shown as code page 437 glyphs
// in PC colours, centred in a larger window; keys decoded to KeyCodes; F12 as the Scroll
// Lock toggle; the terminal bell for the speaker. Every way out puts the terminal back.
#include <array>
#include <cstdint>
#include <deque>
#include <memory>

#include "screen/platform.h"
#include "screen/terminal_clock.h"
#include "screen/terminal_input.h"

class TerminalPlatform : public Platform {
  public:
    /// Takes over the terminal on standard input and output (alternate screen, keypad mode,
    /// raw keys, Meta as ESC, colours) and arms the restore on SIGINT, crashes and exit().
    /// Ctrl-Z suspends the program where the shell has job control, and is a key otherwise.
    /// A hang-up (SIGHUP), SIGTERM and SIGQUIT are read like the end of the input: read_key
    /// throws TerminalLost. While the window is smaller than the screen a notice shows instead:
    /// q, Esc or Ctrl-C quit (TerminalLost, quit()), other keys wait until the screen shows.
    /// Throws std::runtime_error when they are not a terminal or its type is unknown.
    TerminalPlatform();
    ~TerminalPlatform() override;
    TerminalPlatform(const TerminalPlatform&) = delete;
    TerminalPlatform& operator=(const TerminalPlatform&) = delete;

    /// Puts the terminal back exactly as it was found (contents, cursor shape and visibility,
    /// modes). Idempotent; call it before printing a fatal error. Nothing may be presented
    /// or read afterwards.
    void shutdown();

    void present(const ScreenCells& cells, const CursorView& cursor) override;
    KeyCode read_key() override;
    KeyCode read_key_within(unsigned milliseconds) override;
    void tone(unsigned hertz) override;
    void tone_off() override;
    /// On the Linux console the speaker, stopped by a timer; elsewhere the terminal's bell.
    void tone_for(unsigned hertz, unsigned milliseconds) override;
    void bell() override;
    void delay_ms(unsigned milliseconds) override;
    std::uint32_t tick_count() override { return clock_.tick_count(); }
    DateTime now() override { return clock_.now(); }
    int video_mode() override { return mode_; }
    void set_video_mode(int mode) override;
    bool scroll_lock() override { return scroll_lock_; }
    std::uint8_t startup_attribute() override { return 0x07; }

  private:
    /// The next key, waiting at most timeout_ms (-1: no limit); 0 when the time is up.
    KeyCode next_key(int timeout_ms);
    /// The next key as typed (a held one first once the screen shows); false when the time is up.
    bool typed_key(KeyCode& key, int timeout_ms);
    /// While the window is too small: q, Esc or Ctrl-C quit (TerminalLost), any other key
    /// waits for the screen.
    void hold_or_quit(KeyCode key);
    void open_terminal();
    /// Ctrl-Z where the shell has job control: the terminal put back as on exit, the program
    /// stopped; once continued, the terminal taken again and everything drawn again.
    void suspend();
    /// The terminal as it was found, on the way out or into a stop.
    void give_terminal_back();
    void choose_palette();
    /// Takes the window's new size and draws everything again.
    void follow_window_size();
    void repaint();
    void draw_cells();
    void draw_cell(int index, Cell cell);
    /// The cell as the window shows it: the Scroll Lock label covers the end of row 25.
    Cell shown_cell(int index) const;
    void draw_cursor();
    void draw_size_notice();
    void set_cursor_shape(CursorShape shape);
    bool window_too_small() const;
    int color_pair(int foreground, int background);
    int terminal_color(int pc_color) const;

    bool open_ = false;
    int mode_ = 3;
    bool has_colors_ = false;
    int colour_count_ = 0;
    bool scroll_lock_ = false;
    bool vt_speaker_ = false;       // a Linux virtual console with a working speaker ioctl
    bool shape_sequences_ = false;  // the terminal has DECSCUSR (terminfo Ss)
    bool job_control_ = false;      // a shell runs the program as a job it can stop and go on with
    int origin_column_ = 0;         // where screen column 1 / row 1 is in the window (0-based)
    int origin_row_ = 0;

    ScreenCells cells_{};  // the last cells presented
    CursorView cursor_{};  // the last cursor presented
    ScreenCells drawn_{};  // what the window shows
    bool drawn_valid_ = false;
    CursorShape shape_shown_ = CursorShape::underline;
    bool shape_known_ = false;

    std::array<short, 128> pairs_{};  // colour pair of each (foreground, background), 0 unset
    short next_pair_ = 1;

    std::deque<KeyCode> held_keys_;         // typed while the window was too small, for the screen
    std::unique_ptr<TerminalInput> input_;  // while the terminal is open
    TerminalClock clock_;
};

/// After the terminal is put back: a hang-up, SIGTERM or SIGQUIT ends the program as the
/// signal would have, so that the parent sees the same end; anything else returns.
void end_as_signalled(const TerminalLost& lost);
