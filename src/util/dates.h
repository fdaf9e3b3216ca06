#pragma once
// The header's date (MM/DD/YY) and time (HH:MM:SS) as values. A two-digit year is read with
// a fixed pivot: 80 to 99 are 1980 to 1999, 00 to 79 are 2000 to 2079.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

constexpr int year_pivot = 80;

struct CalendarDate {
    int year = 0;
    int month = 0;
    int day = 0;
    /// A key that sorts by date: yyyymmdd.
    std::int32_t key() const { return year * 10000 + month * 100 + day; }
};

/// The days of a month (1 to 12) of a year.
int days_in_month(int year, int month);

/// The header's date text ("03/05/88"); nullopt unless it is exactly MM/DD/YY of a real day.
std::optional<CalendarDate> parse_header_date(std::string_view text);
/// The header's time text ("14:07:09") as seconds of the day; nullopt unless exactly HH:MM:SS.
std::optional<int> parse_header_time(std::string_view text);
/// A date given on the command line: YYYY-MM-DD, or MM/DD/YY as the header holds it.
std::optional<CalendarDate> parse_date_argument(std::string_view text);

/// A key that sorts messages by the header's date and then time (a time that does not parse
/// counts as midnight); nullopt when the date does not parse.
std::optional<std::int64_t> date_time_key(std::string_view date, std::string_view time);

/// The most bytes any of the date forms below takes; each put_ form writes at to, which has
/// room for them, and returns the end (an export writes one or two for every message).
constexpr std::size_t date_text_most = 40;

/// "1988-03-05T14:07:09-05:00": the date and time as stored, with offset_seconds, the zone's
/// offset from UTC (east positive) at that moment.
std::string iso_timestamp(const CalendarDate& date, int seconds, int offset_seconds);
void append_iso_timestamp(std::string& out, const CalendarDate& date, int seconds,
                          int offset_seconds);
char* put_iso_timestamp(char* to, const CalendarDate& date, int seconds, int offset_seconds);
/// The form of a mail's Date: line, "Sat, 05 Mar 1988 14:07:09 -0500".
std::string mail_date(const CalendarDate& date, int seconds, int offset_seconds);
void append_mail_date(std::string& out, const CalendarDate& date, int seconds, int offset_seconds);
char* put_mail_date(char* to, const CalendarDate& date, int seconds, int offset_seconds);
/// The form of an mbox From_ line's date, as asctime writes it: "Sat Mar  5 14:07:09 1988".
void append_asctime_date(std::string& out, const CalendarDate& date, int seconds);
char* put_asctime_date(char* to, const CalendarDate& date, int seconds);
/// "1988-03-05".
std::string iso_date(const CalendarDate& date);
void append_iso_date(std::string& out, const CalendarDate& date);
char* put_iso_date(char* to, const CalendarDate& date);
