#pragma once
// The clock of the machine, in local time, as the full-screen program stamps messages, and
// the local zone's offset from UTC for a stored date and time.
#include <cstdint>
#include <optional>

#include "msgbase/date_time.h"
#include "util/dates.h"

DateTime local_now();
/// The local date and time of a moment given in seconds since 1970 (UTC).
DateTime local_time_of(std::int64_t utc_seconds);

/// The local zone's offset from UTC in seconds (east positive) at a date and time as the
/// board stamps them: its local time. A time that does not exist (skipped when the clocks go
/// forward) is read in standard time and gets the offset of that moment; one that comes twice
/// (the clocks going back) is the first, in summer time. Either is the same whatever was asked
/// before.
int local_utc_offset(const CalendarDate& date, int seconds);

/// local_utc_offset for many dates, each month asked of the system once: a month whose
/// offset is the same throughout has it for every message (the system's answer looks at the
/// zone's file each time it is asked). One for each thread that asks.
class LocalOffsets {
  public:
    int at(const CalendarDate& date, int seconds);

  private:
    std::int32_t month_ = 0;  // yyyymm of whole_month_; 0: none yet
    std::optional<int> whole_month_;
};
