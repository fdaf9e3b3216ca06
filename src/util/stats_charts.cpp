/*
 * Counts messages by month, weekday and hour, and draws counts as horizontal bars. TrafficSeries
 * takes one header at a time through add, and json then turns the tallies into arrays.
 * write_traffic_charts reads those arrays back out of the finished stats document, together with
 * the top names, and passes them to write_bar_chart as rows. The drawing therefore depends on the
 * document's keys, not on the tallies themselves.
 */
#include "util/stats_charts.h"

#include <algorithm>
#include <cstdio>

#include "util/dates.h"

namespace {

constexpr const char* weekday_names[] = {"Monday", "Tuesday",  "Wednesday", "Thursday",
                                         "Friday", "Saturday", "Sunday"};
// A cell's eighths, left to right: the partial blocks U+258F down to U+2589.
constexpr const char* eighths[] = {"", "▏", "▎", "▍", "▌", "▋", "▊", "▉"};
constexpr const char* full_block = "█";

/// 0 for Monday: the day count from 1970-01-01 (a Thursday), by the civil calendar.
int weekday_of(const CalendarDate& date) {
    // Years are counted from March, so January and February belong to the year before and a leap
    // day falls at the very end.
    const int y = date.year - (date.month <= 2 ? 1 : 0);
    const int era = (y >= 0 ? y : y - 399) / 400;
    const int yoe = y - era * 400;
    // The day within the March-based year, from 0: 1 January gives (153 * 10 + 2) / 5 + 0 = 306.
    const int doy = (153 * (date.month + (date.month > 2 ? -3 : 9)) + 2) / 5 + date.day - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    const long days = era * 146097L + doe - 719468L;
    // Day 0 gives (0 + 7 + 3) % 7 = 3, Thursday. The added 7 keeps days before 1970, whose
    // remainder can be negative, within 0 to 6: day -1 gives 2, Wednesday.
    return static_cast<int>(((days % 7) + 7 + 3) % 7);
}

std::string month_label(int month_index) {
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d", month_index / 12, month_index % 12 + 1);
    return text;
}

// Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx), so a character of two or
// three bytes counts once. Padding by size() would put such rows out of line.
std::size_t glyphs(const std::string& utf8) {
    return static_cast<std::size_t>(
        std::count_if(utf8.begin(), utf8.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

}  // namespace

void TrafficSeries::add(const MessageHeader& header) {
    const auto date = parse_header_date(header_text(header.date));
    if (!date) return;
    // January 1988 becomes 1988 * 12 + 0 = 23856. Neighbouring months differ by 1 even across a
    // year's end, which lets json step through the span with ++m.
    ++months_[date->year * 12 + date->month - 1];
    ++weekdays_[static_cast<std::size_t>(weekday_of(*date))];
    if (const auto seconds = parse_header_time(header_text(header.time)))
        ++hours_[static_cast<std::size_t>(*seconds / 3600)];
}

Json TrafficSeries::json() const {
    Json months = Json::array();
    if (!months_.empty())
        for (int m = months_.begin()->first; m <= months_.rbegin()->first; ++m) {
            // A lookup with find leaves the map unchanged, as this const method must; a month
            // without messages is listed with 0.
            const auto found = months_.find(m);
            months.push_back({{"month", month_label(m)},
                              {"count", found == months_.end() ? 0u : found->second}});
        }
    Json weekdays = Json::array();
    for (std::size_t d = 0; d < weekdays_.size(); ++d)
        weekdays.push_back({{"weekday", weekday_names[d]}, {"count", weekdays_[d]}});
    Json hours = Json::array();
    for (std::size_t h = 0; h < hours_.size(); ++h)
        hours.push_back({{"hour", h}, {"count", hours_[h]}});
    return {{"per_month", months}, {"per_weekday", weekdays}, {"per_hour", hours}};
}

void write_bar_chart(Output& out, const std::string& title, const std::vector<ChartRow>& rows,
                     std::size_t columns) {
    if (rows.empty()) return;
    std::size_t label_width = 0, count_width = 0;
    std::uint64_t largest = 0;
    for (const ChartRow& row : rows) {
        label_width = std::max(label_width, glyphs(row.label));
        count_width = std::max(count_width, with_commas(row.count).size());
        largest = std::max(largest, row.count);
    }
    label_width = std::min<std::size_t>(label_width, 30);
    // "  label  bar  count": what is left for the bar, at least 10 cells.
    const std::size_t fixed = 2 + label_width + 2 + 2 + count_width + 1;
    // With 80 columns, labels of 7 and counts of 5 characters, fixed is 19 and the bar gets 61
    // cells. The final 1 in fixed leaves the last column unused.
    const std::size_t bar_cells = columns > fixed + 10 ? columns - fixed : 10;
    out.write("\n" + title + ":\n");
    for (const ChartRow& row : rows) {
        std::string label = row.label;
        while (glyphs(label) > label_width) label.pop_back();  // cut at a glyph: UTF-8 kept whole
        while (!label.empty() && (label.back() & 0xC0) == 0x80) label.pop_back();
        // The bar's length in eighths of a cell, rounded down: 3 against a largest count of 7 over
        // 61 cells is 1464 / 7 = 209, so 26 full blocks and one eighth, 27 cells in all. When
        // every count is 0 the bars are empty and nothing is divided by zero.
        const std::uint64_t eighth_cells = largest ? row.count * bar_cells * 8 / largest : 0;
        std::string bar;
        for (std::uint64_t i = 0; i < eighth_cells / 8; ++i) bar += full_block;
        bar += eighths[eighth_cells % 8];
        const std::size_t shown = eighth_cells / 8 + (eighth_cells % 8 ? 1 : 0);
        const std::string count = with_commas(row.count);
        out.write("  " + label + std::string(label_width - glyphs(label) + 2, ' ') + bar +
                  std::string(bar_cells - shown + 2 + count_width - count.size(), ' ') + count +
                  "\n");
    }
}

void write_traffic_charts(Output& out, const Json& s, std::size_t columns) {
    const auto rows_of = [](const Json& series, const char* label, const char* count = "count") {
        std::vector<ChartRow> rows;
        for (const Json& item : series) {
            // Hours are numbers in the document while the other labels are strings, and asking a
            // number for a string would throw.
            const Json& name = item[label];
            rows.push_back(
                {name.is_string() ? name.get<std::string>() : std::to_string(name.get<int>()),
                 item[count].get<std::uint64_t>()});
        }
        return rows;
    };
    write_bar_chart(out, "Messages per month", rows_of(s["per_month"], "month"), columns);
    write_bar_chart(out, "Messages per weekday", rows_of(s["per_weekday"], "weekday"), columns);
    write_bar_chart(out, "Messages per hour of the day", rows_of(s["per_hour"], "hour"), columns);
    write_bar_chart(out, "Top senders", rows_of(s["top_senders"], "name"), columns);
    write_bar_chart(out, "Top addressees", rows_of(s["top_recipients"], "name"), columns);
    if (s["undated"].get<std::uint64_t>() > 0) {
        // Written in pieces: "literal" + a temporary string trips g++ 12's false -Wrestrict at -O3.
        out.write('\n');
        out.write(counted(s["undated"].get<std::uint64_t>(), "message"));
        out.write(" with a date that does not parse, in none of the charts\n");
    }
}
