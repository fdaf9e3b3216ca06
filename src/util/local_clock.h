#pragma once
// The clock of the machine, in local time, as the full-screen program stamps messages, and
// the local zone's offset from UTC for a stored date and time.
#include <cstdint>

#include "msgbase/date_time.h"
#include "util/dates.h"

DateTime local_now();
/// The local date and time of a moment given in seconds since 1970 (UTC).
DateTime local_time_of(std::int64_t utc_seconds);

/// The local zone's offset from UTC in seconds (east positive) at a date and time as the
/// board stamps them: its local time. A time that does not exist (skipped when the clocks go
/// forward) gets the offset of the moment the system takes it for; one that comes twice, the
/// offset the system picks.
int local_utc_offset(const CalendarDate& date, int seconds);
