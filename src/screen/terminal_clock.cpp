/*
 * Derives timer ticks from one reading of the local time plus the monotonic time elapsed since.
 * Later changes to the system clock therefore move now, which reads the time afresh, but not
 * tick_count. use_utf8_locale stands apart and sets the locale of the whole process.
 */
#include "screen/terminal_clock.h"

#include <langinfo.h>

#include <clocale>
#include <cstring>

namespace {

constexpr std::uint32_t ticks_per_day = 0x1800B0;

double seconds_between(const timespec& from, const timespec& to) {
    // The nanosecond part may be negative and the sum still holds: from 1.9 s to 3.1 s gives 2 -
    // 0.8 = 1.2.
    return static_cast<double>(to.tv_sec - from.tv_sec) +
           static_cast<double>(to.tv_nsec - from.tv_nsec) / 1e9;
}

}  // namespace

void use_utf8_locale() {
    std::setlocale(LC_ALL, "");
    const char* codeset = nl_langinfo(CODESET);
    // The glyphs need UTF-8; a bare "C" locale is nearly always a UTF-8 terminal not told so.
    if (codeset == nullptr || std::strcmp(codeset, "UTF-8") != 0)
        std::setlocale(LC_CTYPE, "C.UTF-8");
}

TerminalClock::TerminalClock() {
    timespec wall{};
    clock_gettime(CLOCK_REALTIME, &wall);
    tm local{};
    localtime_r(&wall.tv_sec, &local);
    midnight_seconds_ = local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec +
                        static_cast<double>(wall.tv_nsec) / 1e9;
    clock_gettime(CLOCK_MONOTONIC, &started_);
}

std::uint32_t TerminalClock::tick_count() const {
    timespec now_mono{};
    clock_gettime(CLOCK_MONOTONIC, &now_mono);
    const double seconds = midnight_seconds_ + seconds_between(started_, now_mono);
    // Wraps to 0 after a day's ticks, so a later reading can be smaller than an earlier one.
    return static_cast<std::uint32_t>(seconds * ticks_per_second) % ticks_per_day;
}

DateTime TerminalClock::now() const {
    const std::time_t seconds = std::time(nullptr);
    tm local{};
    localtime_r(&seconds, &local);
    return DateTime{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                    local.tm_hour,        local.tm_min,     local.tm_sec};
}
