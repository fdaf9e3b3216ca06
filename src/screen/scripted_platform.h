#pragma once
// The platform for tests: keys come from a list, tones and bells are counted, the clock,
// the video mode and Scroll Lock are set by the test, and the presented screen is kept.
#include <cstdint>
#include <deque>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "screen/platform.h"

class ScriptedPlatform : public Platform {
  public:
    ScriptedPlatform() = default;

    // --- what the test sets ---------------------------------------------------------------
    void push_keys(std::initializer_list<KeyCode> keys);
    void push_key(KeyCode key) { keys_.push_back(key); }
    /// Each character of the text as its key code (bytes, so code page 437 works too).
    void push_text(std::string_view text);
    std::size_t keys_left() const { return keys_.size(); }
    /// Called when a key is read past the end of the list; the default fails the test by
    /// throwing, so a test that expects more keys than it gave never hangs.
    std::function<KeyCode()> on_keys_exhausted;
    /// Called when read_key_within finds no key left, before it returns 0 (the time was up);
    /// it may push keys. Unset: read_key_within acts as read_key.
    std::function<void()> on_time_up;
    /// Called after each key is read, with that key (for checks after every keystroke).
    std::function<void(KeyCode)> on_key;
    void set_mode(int mode) { mode_ = mode; }
    void set_scroll_lock(bool on) { scroll_lock_ = on; }
    void set_now(const DateTime& now) { now_ = now; }
    void set_ticks(std::uint32_t ticks) { ticks_ = ticks; }
    void set_startup_attribute(std::uint8_t attribute) { startup_attribute_ = attribute; }

    // --- what the test reads ------------------------------------------------------------
    int beeps() const { return beeps_; }
    int bells() const { return bells_; }
    int presents() const { return presents_; }
    unsigned delayed_ms() const { return delayed_ms_; }
    std::vector<int> mode_changes() const { return mode_changes_; }
    const ScreenCells& screen() const { return screen_; }
    const CursorView& cursor() const { return cursor_; }
    Cell cell(int column, int row) const {
        return screen_[(row - 1) * screen_columns + column - 1];
    }
    /// The characters of one presented row (1-based), or a part of it.
    std::string row_text(int row, int column = 1, int width = screen_columns) const;
    std::uint8_t attr_at(int column, int row) const { return cell(column, row).attr; }

    // --- Platform ---------------------------------------------------------------------------
    void present(const ScreenCells& cells, const CursorView& cursor) override;
    KeyCode read_key() override;
    KeyCode read_key_within(unsigned milliseconds) override;
    void tone(unsigned hertz) override;
    void tone_off() override {}
    void bell() override { ++bells_; }
    void delay_ms(unsigned milliseconds) override;
    std::uint32_t tick_count() override { return ticks_; }
    DateTime now() override { return now_; }
    int video_mode() override { return mode_; }
    void set_video_mode(int mode) override;
    bool scroll_lock() override { return scroll_lock_; }
    std::uint8_t startup_attribute() override { return startup_attribute_; }

  private:
    std::deque<KeyCode> keys_;
    ScreenCells screen_{};
    CursorView cursor_{};
    DateTime now_{1988, 3, 5, 14, 7, 9};
    std::uint32_t ticks_ = 1000;
    int mode_ = 3;
    bool scroll_lock_ = false;
    std::uint8_t startup_attribute_ = 0x07;
    int beeps_ = 0;
    int bells_ = 0;
    int presents_ = 0;
    unsigned delayed_ms_ = 0;
    double tick_fraction_ = 0;
    std::vector<int> mode_changes_;
};
