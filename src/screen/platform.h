#pragma once
// What the PC hardware offered the program: a place to show the video memory, the keyboard,
// the speaker, the console bell, the video mode, Scroll Lock, the timer tick and the clock.
// The terminal and the scripted test platform implement it; nothing else talks to hardware.
#include <array>
#include <csignal>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>

#include "msgbase/date_time.h"
#include "screen/keys.h"

constexpr int screen_columns = 80;
constexpr int screen_rows = 25;

/// One character cell of the text screen: a code page 437 byte and a PC attribute byte.
struct Cell {
    std::uint8_t ch = 0x20;
    std::uint8_t attr = 0x07;
    bool operator==(const Cell&) const = default;
};

/// The video memory: row after row from the top, each row from the left.
using ScreenCells = std::array<Cell, screen_columns * screen_rows>;

enum class CursorShape { underline, block };

/// The hardware cursor as the display shows it; column and row are 1-based screen coordinates.
struct CursorView {
    int column = 1;
    int row = 1;
    bool visible = true;
    CursorShape shape = CursorShape::underline;
    bool operator==(const CursorView&) const = default;
};

/// The PC timer ticks 1,193,180 / 65,536 times a second (about 18.2).
constexpr double ticks_per_second = 1193180.0 / 65536.0;

/// Thrown by read_key when the terminal is gone (end of file, an I/O error or a hang-up) or
/// the operator quit from the notice of a window too small for the screen. On the way out,
/// whoever kept unsaved work adds a note, told after the terminal is put back.
class TerminalLost : public std::runtime_error {
  public:
    /// Gone, hung up, told to end (SIGTERM, SIGQUIT), or quit by the operator from the
    /// notice of a window too small.
    enum class Cause { gone, hang_up, quit, told_to_end };
    explicit TerminalLost(bool hang_up) : TerminalLost(hang_up ? Cause::hang_up : Cause::gone) {}
    explicit TerminalLost(Cause cause, int signal_number = 0)
        : std::runtime_error(cause_text(cause)), cause_(cause), signal_(signal_number) {}
    bool hang_up() const { return cause_ == Cause::hang_up; }
    bool quit() const { return cause_ == Cause::quit; }
    /// The signal the program ends with once the terminal is put back (0: none): SIGHUP for
    /// a hang-up, the one received when told to end.
    int ending_signal() const { return hang_up() ? SIGHUP : signal_; }
    const std::string& note() const { return note_; }
    void set_note(std::string note) { note_ = std::move(note); }

  private:
    static const char* cause_text(Cause cause) {
        constexpr const char* texts[] = {"the terminal is gone", "the terminal hung up",
                                         "quit while the window was too small",
                                         "told to end by a signal"};
        return texts[static_cast<int>(cause)];
    }
    Cause cause_;
    int signal_;
    std::string note_;
};

class Platform {
  public:
    virtual ~Platform() = default;

    /// Shows the cells and the cursor. Called before every blocking wait.
    virtual void present(const ScreenCells& cells, const CursorView& cursor) = 0;
    /// Waits for the next key; never returns 0.
    virtual KeyCode read_key() = 0;
    /// Waits at most the time for the next key; 0 when none came (the program then looks
    /// at the files, or at another program's lock, and waits again).
    virtual KeyCode read_key_within(unsigned milliseconds) = 0;
    /// Starts the speaker at a frequency; 18 Hz or less is ignored.
    virtual void tone(unsigned hertz) = 0;
    virtual void tone_off() = 0;
    /// Sounds the speaker for a while. A platform that can stop the tone later returns at once,
    /// so that a refused key never holds up the keys after it.
    virtual void tone_for(unsigned hertz, unsigned milliseconds) {
        tone(hertz);
        delay_ms(milliseconds);
        tone_off();
    }
    /// The console bell (BEL on standard output).
    virtual void bell() = 0;
    virtual void delay_ms(unsigned milliseconds) = 0;
    /// Ticks since midnight, about 18.2 a second.
    virtual std::uint32_t tick_count() = 0;
    virtual DateTime now() = 0;
    /// The display's video mode number (3 colour text, 7 monochrome text).
    virtual int video_mode() = 0;
    virtual void set_video_mode(int mode) = 0;
    virtual bool scroll_lock() = 0;
    /// The attribute of the cell under the cursor when the program started.
    virtual std::uint8_t startup_attribute() = 0;
};
