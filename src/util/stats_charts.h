#pragma once
// How busy the board is over time: messages per month over the base's span, per weekday and
// per hour of the day, counted from the records' dates and times, and drawn on a terminal as
// bar charts in block characters fitted to its width. Undated messages are counted apart.
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "msgbase/header.h"
#include "util/message_fields.h"
#include "util/output.h"

class TrafficSeries {
  public:
    void add(const MessageHeader& header);
    /// {"per_month": [{"month": "1988-01", "count"}...] (every month from the first to the
    /// last, none left out), "per_weekday": [{"weekday": "Monday", "count"}...],
    /// "per_hour": [{"hour": 0, "count"}...]}; a date that does not parse counts in none, a
    /// time that does not parse in none of the hours.
    Json json() const;

  private:
    std::map<int, unsigned> months_;      // year * 12 + month - 1
    std::array<unsigned, 7> weekdays_{};  // Monday first
    std::array<unsigned, 24> hours_{};
};

struct ChartRow {
    std::string label;  // UTF-8
    std::uint64_t count;
};

/// A titled chart: a row a label, a bar scaled to the largest count in eighths of a cell, and
/// the count, each row within columns.
void write_bar_chart(Output& out, const std::string& title, const std::vector<ChartRow>& rows,
                     std::size_t columns);

/// The charts of a stats document (its series and its top names), for a terminal.
void write_traffic_charts(Output& out, const Json& stats, std::size_t columns);
