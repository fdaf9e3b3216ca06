/*
 * Reads the two kinds of date a mail can carry. A Date: field is cut into words, which are matched
 * by position, checked for range and turned into seconds since 1970 with the zone's offset taken
 * off. A "From " line is split at blanks, read from its end and returned as written, with no zone
 * applied. Both share the readers of numbers and months and the check of the calendar day, and
 * both give nullopt as soon as a part they need does not fit.
 */
#include "util/mail_dates.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>
#include <vector>

#include "util/mail_decoding.h"

namespace {

constexpr std::array<std::string_view, 12> month_names = {"jan", "feb", "mar", "apr", "may", "jun",
                                                          "jul", "aug", "sep", "oct", "nov", "dec"};

struct ZoneName {
    std::string_view name;
    int minutes;
};
// Minutes east of UTC, so the American zones are negative. The names are in lower case because
// zone_minutes lowers the word before it compares.
constexpr ZoneName zone_names[] = {
    {"ut", 0},        {"utc", 0},       {"gmt", 0},       {"z", 0},
    {"est", -5 * 60}, {"edt", -4 * 60}, {"cst", -6 * 60}, {"cdt", -5 * 60},
    {"mst", -7 * 60}, {"mdt", -6 * 60}, {"pst", -8 * 60}, {"pdt", -7 * 60},
};

/// Days from 1970-01-01 to the date (the proleptic Gregorian calendar).
std::int64_t days_from_civil(int year, int month, int day) {
    // Years are counted from March here: January and February go to the year before, so that the
    // leap day comes last and shifts no other month.
    year -= month <= 2;
    // Integer division rounds toward zero, so a negative year is moved down first: January of year
    // 0 has become year -1 and must fall in era -1, not 0.
    const int era = (year >= 0 ? year : year - 399) / 400;
    const int year_of_era = year - era * 400;
    const int day_of_year = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
    // 400 years have 146097 days, and 719468 is the count reached at 1970-01-01: era 4 gives
    // 584388 and the days within it 135080, so that date comes out as 0.
    return std::int64_t{era} * 146097 + day_of_era - 719468;
}

bool is_leap(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

bool is_real_day(int year, int month, int day) {
    static constexpr int lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month has to be checked before it is used as an index into lengths.
    if (month < 1 || month > 12 || day < 1) return false;
    return day <= lengths[month - 1] + (month == 2 && is_leap(year));
}

/// The field's words: runs of letters, of digits, or single signs, comments left out.
std::vector<std::string> date_words(std::string_view value) {
    std::vector<std::string> words;
    int comment = 0;
    for (std::size_t i = 0; i < value.size(); ++i) {
        const auto c = static_cast<unsigned char>(value[i]);
        if (c == '(')
            ++comment;
        else if (c == ')' && comment > 0)
            --comment;
        // The ')' is named here because the one that closes a comment has already brought the
        // depth back to 0.
        if (comment > 0 || c == ')' || std::isspace(c) || c == ',') continue;
        const bool alnum = std::isalnum(c);
        // A character joins the last word only when the one just before it in the field is of the
        // same kind, letter or digit: "5Mar" gives "5" and "Mar", "-0500" gives "-" and "0500".
        const bool joins = alnum && !words.empty() && !words.back().empty() && i > 0 &&
                           std::isalnum(static_cast<unsigned char>(value[i - 1])) &&
                           (std::isdigit(c) != 0) ==
                               (std::isdigit(static_cast<unsigned char>(words.back().back())) != 0);
        if (joins)
            words.back() += static_cast<char>(c);
        else
            words.emplace_back(1, static_cast<char>(c));
    }
    return words;
}

// Digits only, no sign. The callers allow four digits at most, so the value cannot overflow.
std::optional<int> number_of(const std::string& word, std::size_t most_digits) {
    if (word.empty() || word.size() > most_digits) return std::nullopt;
    int value = 0;
    for (const char c : word) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

std::optional<int> month_of(const std::string& word) {
    // Three letters decide, so "March" is read like "Mar".
    const std::string name = ascii_lower(word).substr(0, 3);
    for (std::size_t i = 0; i < month_names.size(); ++i)
        if (word.size() >= 3 && name == month_names[i]) return static_cast<int>(i) + 1;
    return std::nullopt;
}

/// The zone's offset in minutes from its words at `at` ("+", "0500" or a name); none: 0.
std::optional<int> zone_minutes(const std::vector<std::string>& words, std::size_t at) {
    if (at >= words.size()) return 0;
    if ((words[at] == "+" || words[at] == "-") && at + 1 < words.size()) {
        const auto hhmm = number_of(words[at + 1], 4);
        // A sign must be followed by exactly four digits, or the whole date is refused. "-0500"
        // gives 5 * 60 + 0 = 300, returned as -300.
        if (!hhmm || words[at + 1].size() != 4) return std::nullopt;
        const int minutes = *hhmm / 100 * 60 + *hhmm % 100;
        return words[at] == "-" ? -minutes : minutes;
    }
    const std::string name = ascii_lower(words[at]);
    for (const ZoneName& zone : zone_names)
        if (name == zone.name) return zone.minutes;
    return 0;  // a military letter or another name: RFC 5322 says to take it as UTC
}

// The number of digits written decides, not the value alone: "88" is 1988, "49" is 2049 and "103"
// is 2003, but "0088" stays 88.
int full_year(int year, std::size_t digits) {
    if (digits == 2) return year < 50 ? 2000 + year : 1900 + year;
    if (digits == 3) return 1900 + year;
    return year;
}

}  // namespace

std::optional<std::int64_t> mail_date_moment(std::string_view value) {
    const auto words = date_words(value);
    std::size_t at = 0;
    if (at < words.size() && std::isalpha(static_cast<unsigned char>(words[at][0])))
        ++at;  // the day's name
    // Six words must be there from the day to the minute (day, month, year, hour, ":", minute),
    // which keeps each index below in range.
    if (at + 6 > words.size() || words[at + 4] != ":") return std::nullopt;
    const auto day = number_of(words[at], 2);
    const auto month = month_of(words[at + 1]);
    const auto year = number_of(words[at + 2], 4);
    const auto hour = number_of(words[at + 3], 2);
    const auto minute = number_of(words[at + 5], 2);
    if (!day || !month || !year || !hour || !minute) return std::nullopt;
    const int full = full_year(*year, words[at + 2].size());
    at += 6;
    int second = 0;
    if (at + 1 < words.size() && words[at] == ":") {
        const auto given = number_of(words[at + 1], 2);
        if (!given) return std::nullopt;
        second = *given;
        at += 2;
    }
    const auto zone = zone_minutes(words, at);
    // Second 60 is let through for a leap second and counted as 59 below, so the moment stays
    // within its minute.
    if (!zone || !is_real_day(full, *month, *day) || *hour > 23 || *minute > 59 || second > 60)
        return std::nullopt;
    // The offset is subtracted to reach UTC: 14:07:09 at -0500 loses -300 minutes and becomes
    // 19:07:09.
    return days_from_civil(full, *month, *day) * 86400 + *hour * 3600 + *minute * 60 +
           std::min(second, 59) - std::int64_t{*zone} * 60;
}

std::optional<DateTime> from_line_date_time(std::string_view line) {
    // "From ADDRESS Www Mmm dd hh:mm:ss yyyy": the last five words.
    std::vector<std::string> words;
    // Runs of blanks count as one, since asctime pads a one-digit day ("Mar  5").
    for (std::size_t at = 0; at < line.size();) {
        const std::size_t start = line.find_first_not_of(' ', at);
        if (start == std::string_view::npos) break;
        const std::size_t end = std::min(line.find(' ', start), line.size());
        words.emplace_back(line.substr(start, end - start));
        at = end;
    }
    if (words.size() < 6) return std::nullopt;
    // Counting from the end lets the address hold any number of words.
    const std::size_t at = words.size() - 4;  // Mmm dd hh:mm:ss yyyy
    const auto month = month_of(words[at]);
    const auto day = number_of(words[at + 1], 2);
    const auto year = number_of(words[at + 3], 4);
    const std::string& clock = words[at + 2];
    // The fixed length and both colons make sure that the three substr calls below each take two
    // characters.
    if (!month || !day || !year || clock.size() != 8 || clock[2] != ':' || clock[5] != ':')
        return std::nullopt;
    const auto hour = number_of(clock.substr(0, 2), 2);
    const auto minute = number_of(clock.substr(3, 2), 2);
    const auto second = number_of(clock.substr(6, 2), 2);
    if (!hour || !minute || !second || !is_real_day(*year, *month, *day) || *hour > 23 ||
        *minute > 59 || *second > 59)
        return std::nullopt;
    return DateTime{*year, *month, *day, *hour, *minute, *second};
}
