#include "util/local_clock.h"

#include <algorithm>
#include <ctime>
#include <optional>

DateTime local_now() {
    return local_time_of(std::time(nullptr));
}

DateTime local_time_of(std::int64_t utc_seconds) {
    const auto moment = static_cast<std::time_t>(utc_seconds);
    std::tm local{};
    localtime_r(&moment, &local);
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
            local.tm_hour,        local.tm_min,     local.tm_sec};
}

namespace {

std::optional<int> offset_at(std::time_t moment) {
    std::tm found{};
    if (moment == static_cast<std::time_t>(-1) || !localtime_r(&moment, &found))
        return std::nullopt;
    return static_cast<int>(found.tm_gmtoff);
}

constexpr int day_seconds = 24 * 3600;

/// The moment of a local date and time (-1: the system takes it for none), the same whatever
/// was asked before (mktime left to guess summer time picks by what it was asked last, which
/// changes with the order of the messages and between threads). Each reading is the clock's
/// time less one of the offsets in force around it: the clocks show a time twice when they go
/// back, and it is the first of the two; a time they skip is read in standard time, the
/// smaller offset.
std::time_t local_moment(const CalendarDate& date, int seconds) {
    std::tm wall{};
    wall.tm_year = date.year - 1900;
    wall.tm_mon = date.month - 1;
    wall.tm_mday = date.day;
    wall.tm_hour = seconds / 3600;
    wall.tm_min = seconds / 60 % 60;
    wall.tm_sec = seconds % 60;
    const std::time_t as_utc = timegm(&wall);
    const auto before = offset_at(as_utc - day_seconds), after = offset_at(as_utc + day_seconds);
    if (as_utc == static_cast<std::time_t>(-1) || !before || !after)
        return static_cast<std::time_t>(-1);
    std::optional<std::time_t> first;
    for (const int offset : {*before, *after}) {
        const std::time_t moment = as_utc - offset;
        if (offset_at(moment) == offset && (!first || moment < *first)) first = moment;
    }
    return first ? *first : as_utc - std::min(*before, *after);
}

/// The offset of a whole month, when it has one: the same from its first second to its last,
/// looked at once a day between (no zone keeps a change of its clocks for less than a day).
std::optional<int> month_offset(const CalendarDate& date) {
    const std::time_t start = local_moment({date.year, date.month, 1}, 0);
    const std::time_t end = local_moment(
        {date.year, date.month, days_in_month(date.year, date.month)}, day_seconds - 1);
    const auto offset = offset_at(start);
    if (!offset || offset_at(end) != offset) return std::nullopt;
    for (std::time_t moment = start + day_seconds; moment < end; moment += day_seconds)
        if (offset_at(moment) != offset) return std::nullopt;
    return offset;
}

}  // namespace

int local_utc_offset(const CalendarDate& date, int seconds) {
    return offset_at(local_moment(date, seconds)).value_or(0);
}

int LocalOffsets::at(const CalendarDate& date, int seconds) {
    const std::int32_t month = date.key() / 100;
    if (month != month_) {
        month_ = month;
        whole_month_ = month_offset(date);
    }
    // A month with a change of the clocks: each of its messages asks.
    return whole_month_ ? *whole_month_ : local_utc_offset(date, seconds);
}
