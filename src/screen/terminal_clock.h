#pragma once
// The clock and the locale of a program on a terminal: the PC's timer ticks since midnight
// from the monotonic clock, the date and time from the local time, and UTF-8 for the glyphs.
#include <cstdint>
#include <ctime>

#include "screen/platform.h"

/// Makes the character type UTF-8, which the glyphs need.
void use_utf8_locale();

class TerminalClock {
  public:
    /// Starts counting ticks from the local time now.
    TerminalClock();
    /// Ticks since local midnight, about 18.2 a second.
    std::uint32_t tick_count() const;
    DateTime now() const;

  private:
    double midnight_seconds_ = 0;  // seconds since local midnight at start-up
    timespec started_{};           // CLOCK_MONOTONIC at start-up
};
