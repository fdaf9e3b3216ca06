/*
 * Turns date and time texts into checked values and writes such values back out as ISO, mail and
 * asctime text. The parsers test length and separators before reading digits, and a date passes
 * through one calendar check, so what they return can be handed to the writers as it is. Each put_
 * function writes at a pointer and returns the end, which lets the longer forms be chained from
 * the shorter ones. The append_ functions run a put_ function on a stack buffer, and the functions
 * returning a string build on those.
 */
#include "util/dates.h"

#include <cstring>

namespace {

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

/// Two digits at text[at]; -1 when they are not.
int two_digits(std::string_view text, std::size_t at) {
    // Nothing here tests the length: a caller has to know that at + 1 lies within the text. Two
    // digits give 0 to 99, so -1 cannot be mistaken for a value.
    if (!is_digit(text[at]) || !is_digit(text[at + 1])) return -1;
    return (text[at] - '0') * 10 + (text[at + 1] - '0');
}

bool is_leap(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

std::optional<CalendarDate> checked(int year, int month, int day) {
    // The month is tested first because days_in_month uses it as an index; the || stops before
    // that call when it is out of range.
    if (month < 1 || month > 12 || day < 1 || day > days_in_month(year, month)) return std::nullopt;
    return CalendarDate{year, month, day};
}

/// Day of the week, 0 for Sunday (Sakamoto's method).
int weekday(const CalendarDate& date) {
    constexpr int offsets[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
    // January and February count with the year before, so that a leap day comes at the end of the
    // counted year. For 5 March 1988: 1988 + 497 - 19 + 4 + 2 + 5 = 2477, and 2477 % 7 is 6,
    // Saturday.
    const int y = date.month < 3 ? date.year - 1 : date.year;
    return (y + y / 4 - y / 100 + y / 400 + offsets[date.month - 1] + date.day) % 7;
}

/// value in width digits at to (zeros in front); returns the end.
char* put_digits(char* to, int value, int width) {
    // Filled from the last digit backwards, so a value too long for width loses its leading
    // digits: 123 in two digits is "23".
    for (int i = width - 1; i >= 0; --i, value /= 10) to[i] = static_cast<char>('0' + value % 10);
    return to + width;
}

char* put_text(char* to, std::string_view text) {
    std::memcpy(to, text.data(), text.size());
    return to + text.size();
}

/// "+hh:mm" (ISO 8601) or "+hhmm" (mail) for an offset east of UTC in seconds.
char* put_offset(char* to, int offset_seconds, bool with_colon) {
    *to++ = offset_seconds < 0 ? '-' : '+';
    // The sign is already written, so the division works on the magnitude: -18000 gives 300
    // minutes, hence "-05:00". Seconds beyond a whole minute are dropped.
    const int minutes = (offset_seconds < 0 ? -offset_seconds : offset_seconds) / 60;
    to = put_digits(to, minutes / 60, 2);
    if (with_colon) *to++ = ':';
    return put_digits(to, minutes % 60, 2);
}

/// What a put_ function wrote, appended to out.
template <typename Put>
void append_put(std::string& out, Put put) {
    // No terminating zero is written or needed: the length comes from the returned end. The
    // longest form here, the mail date, takes 31 bytes.
    char text[date_text_most];
    out.append(text, static_cast<std::size_t>(put(text) - text));
}

}  // namespace

int days_in_month(int year, int month) {
    constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month must be 1 to 12, since it indexes the table unchecked.
    return month == 2 && is_leap(year) ? 29 : days[month - 1];
}

std::optional<CalendarDate> parse_header_date(std::string_view text) {
    if (text.size() != 8 || text[2] != '/' || text[5] != '/') return std::nullopt;
    const int month = two_digits(text, 0), day = two_digits(text, 3), yy = two_digits(text, 6);
    if (month < 0 || day < 0 || yy < 0) return std::nullopt;
    return checked(yy >= year_pivot ? 1900 + yy : 2000 + yy, month, day);
}

std::optional<int> parse_header_time(std::string_view text) {
    if (text.size() != 8 || text[2] != ':' || text[5] != ':') return std::nullopt;
    const int hour = two_digits(text, 0), minute = two_digits(text, 3),
              second = two_digits(text, 6);
    // A second of 60 is refused too, so a result lies between 0 and 86399.
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59)
        return std::nullopt;
    return hour * 3600 + minute * 60 + second;
}

std::optional<CalendarDate> parse_date_argument(std::string_view text) {
    if (text.size() == 10 && text[4] == '-' && text[7] == '-') {
        // The year is read as two pairs, 19 and 88 making 1988, and the pivot plays no part. Text
        // without this shape falls through to the header's form.
        const int century = two_digits(text, 0), yy = two_digits(text, 2);
        const int month = two_digits(text, 5), day = two_digits(text, 8);
        if (century < 0 || yy < 0 || month < 0 || day < 0) return std::nullopt;
        return checked(century * 100 + yy, month, day);
    }
    return parse_header_date(text);
}

std::optional<std::int64_t> date_time_key(std::string_view date_text, std::string_view time_text) {
    const auto date = parse_header_date(date_text);
    if (!date) return std::nullopt;
    // A day has at most 86399 seconds, so the factor 100000 keeps the time from spilling into the
    // date: 03/05/88 14:07:09 gives 1988030550829. The key is widened before the multiplication,
    // whose product would not fit 32 bits.
    return std::int64_t{date->key()} * 100000 + parse_header_time(time_text).value_or(0);
}

char* put_iso_date(char* to, const CalendarDate& date) {
    to = put_digits(to, date.year, 4);
    *to++ = '-';
    to = put_digits(to, date.month, 2);
    *to++ = '-';
    return put_digits(to, date.day, 2);
}

void append_iso_date(std::string& out, const CalendarDate& date) {
    append_put(out, [&](char* to) { return put_iso_date(to, date); });
}

std::string iso_date(const CalendarDate& date) {
    std::string text;
    append_iso_date(text, date);
    return text;
}

namespace {

// Sunday comes first to match the numbers weekday returns.
constexpr std::string_view day_names[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr std::string_view month_names[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

char* put_clock(char* to, int seconds) {
    to = put_digits(to, seconds / 3600, 2);
    *to++ = ':';
    // The inverse of parse_header_time: 50829 seconds are 847 whole minutes, 7 past the hour of
    // 14, with 9 seconds over.
    to = put_digits(to, seconds / 60 % 60, 2);
    *to++ = ':';
    return put_digits(to, seconds % 60, 2);
}

}  // namespace

char* put_iso_timestamp(char* to, const CalendarDate& date, int seconds, int offset_seconds) {
    // Written digit by digit: an export writes one for every message.
    to = put_iso_date(to, date);
    *to++ = 'T';
    to = put_clock(to, seconds);
    return put_offset(to, offset_seconds, true);
}

void append_iso_timestamp(std::string& out, const CalendarDate& date, int seconds,
                          int offset_seconds) {
    append_put(out, [&](char* to) { return put_iso_timestamp(to, date, seconds, offset_seconds); });
}

std::string iso_timestamp(const CalendarDate& date, int seconds, int offset_seconds) {
    std::string text;
    append_iso_timestamp(text, date, seconds, offset_seconds);
    return text;
}

char* put_mail_date(char* to, const CalendarDate& date, int seconds, int offset_seconds) {
    to = put_text(to, day_names[weekday(date)]);
    to = put_text(to, ", ");
    to = put_digits(to, date.day, 2);
    *to++ = ' ';
    to = put_text(to, month_names[date.month - 1]);
    *to++ = ' ';
    to = put_digits(to, date.year, 4);
    *to++ = ' ';
    to = put_clock(to, seconds);
    *to++ = ' ';
    return put_offset(to, offset_seconds, false);
}

void append_mail_date(std::string& out, const CalendarDate& date, int seconds, int offset_seconds) {
    append_put(out, [&](char* to) { return put_mail_date(to, date, seconds, offset_seconds); });
}

std::string mail_date(const CalendarDate& date, int seconds, int offset_seconds) {
    std::string line;
    append_mail_date(line, date, seconds, offset_seconds);
    return line;
}

char* put_asctime_date(char* to, const CalendarDate& date, int seconds) {
    to = put_text(to, day_names[weekday(date)]);
    *to++ = ' ';
    to = put_text(to, month_names[date.month - 1]);
    *to++ = ' ';
    if (date.day < 10) *to++ = ' ';
    // A day below 10 gets a blank in place of the zero, which keeps the field two characters wide
    // and the columns after it fixed.
    to = put_digits(to, date.day, date.day < 10 ? 1 : 2);
    *to++ = ' ';
    to = put_clock(to, seconds);
    *to++ = ' ';
    return put_digits(to, date.year, 4);
}

void append_asctime_date(std::string& out, const CalendarDate& date, int seconds) {
    append_put(out, [&](char* to) { return put_asctime_date(to, date, seconds); });
}
