#pragma once
// The dates of mail as the import reads them: a Date: field (RFC 5322, with the obsolete
// forms mail programs still write) as a moment, and the date of an mbox "From " line.
#include <cstdint>
#include <optional>
#include <string_view>

#include "msgbase/date_time.h"

/// The moment a Date: field names, in seconds since 1970 (UTC): "Sat, 5 Mar 1988 14:07:09
/// -0500", the day's name, the seconds and the zone optional (no zone: UTC), two-digit and
/// three-digit years as RFC 5322 reads them, zone names (UT, GMT, EST ... PDT) and a comment
/// after it. nullopt when it is no such date.
std::optional<std::int64_t> mail_date_moment(std::string_view value);

/// The date and time at the end of an mbox "From " line, as asctime writes them ("From
/// a@b Sat Mar  5 14:07:09 1988"), taken as they stand; nullopt when there is none.
std::optional<DateTime> from_line_date_time(std::string_view line);
