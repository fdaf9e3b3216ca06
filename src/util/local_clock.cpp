#include "util/local_clock.h"

#include <ctime>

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

int local_utc_offset(const CalendarDate& date, int seconds) {
    std::tm local{};
    local.tm_year = date.year - 1900;
    local.tm_mon = date.month - 1;
    local.tm_mday = date.day;
    local.tm_hour = seconds / 3600;
    local.tm_min = seconds / 60 % 60;
    local.tm_sec = seconds % 60;
    local.tm_isdst = -1;  // the zone's rules say whether summer time was in force
    const std::time_t moment = std::mktime(&local);
    std::tm found{};
    if (moment == static_cast<std::time_t>(-1) || !localtime_r(&moment, &found)) return 0;
    return static_cast<int>(found.tm_gmtoff);
}
