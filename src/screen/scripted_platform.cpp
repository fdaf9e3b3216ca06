/*
 * Plays keys from a queue and records what is done to the screen, the sound and the clock.
 * read_key takes the oldest key and runs the callbacks, and read_key_within falls back on it.
 * present keeps the latest cells for row_text. Delays don't wait; they only add to the totals.
 */
#include "screen/scripted_platform.h"

#include <stdexcept>

void ScriptedPlatform::push_keys(std::initializer_list<KeyCode> keys) {
    for (KeyCode k : keys) keys_.push_back(k);
}

void ScriptedPlatform::push_text(std::string_view text) {
    for (char ch : text) keys_.push_back(static_cast<std::uint8_t>(ch));
}

std::string ScriptedPlatform::row_text(int row, int column, int width) const {
    std::string text;
    for (int c = column; c < column + width && c <= screen_columns; ++c)
        text += static_cast<char>(cell(c, row).ch);
    return text;
}

void ScriptedPlatform::present(const ScreenCells& cells, const CursorView& cursor) {
    screen_ = cells;
    cursor_ = cursor;
    ++presents_;
}

KeyCode ScriptedPlatform::read_key() {
    KeyCode key;
    if (keys_.empty()) {
        if (!on_keys_exhausted) throw std::runtime_error("scripted platform: no keys left to read");
        key = on_keys_exhausted();
    } else {
        key = keys_.front();
        keys_.pop_front();
    }
    // The key has already left the queue, so keys_left no longer counts it here.
    if (on_key) on_key(key);
    return key;
}

KeyCode ScriptedPlatform::read_key_within(unsigned milliseconds) {
    if (!keys_.empty() || !on_time_up) return read_key();
    delayed_ms_ += milliseconds;
    on_time_up();
    return 0;
}

void ScriptedPlatform::tone(unsigned hertz) {
    if (hertz > 18) ++beeps_;
}

void ScriptedPlatform::delay_ms(unsigned milliseconds) {
    delayed_ms_ += milliseconds;
    // The tick count follows the delays, so waits measured in ticks end.
    tick_fraction_ += milliseconds * ticks_per_second / 1000.0;
    // Only whole ticks are added: at about 18.2 a second, 100 ms give 1.82, so one tick passes and
    // 0.82 carries over.
    const auto whole = static_cast<std::uint32_t>(tick_fraction_);
    ticks_ += whole;
    tick_fraction_ -= whole;
}

void ScriptedPlatform::set_video_mode(int mode) {
    mode_changes_.push_back(mode);
    mode_ = mode;
}
