#pragma once
// The filters of list, export (and, in part, search): which messages a command takes.
#include <CLI/CLI.hpp>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "msgbase/header.h"
#include "util/positions.h"
#include "util/text_match.h"

struct FilterOptions {
    std::string to, from, subject;  // substrings, letters of either case alike
    bool private_only = false;
    bool deleted_only = false;
    bool not_deleted = false;
    std::string since, until;  // YYYY-MM-DD or MM/DD/YY, both days included
    std::string range;         // positions: N, A-B, A-, -B, lists of them
};

void add_filter_options(CLI::App& command, FilterOptions& options);

/// The filter made ready for a base of message_count messages.
class MessageFilter {
  public:
    /// A UsageError for a date, a range or a text that cannot be used.
    MessageFilter(const FilterOptions& options, unsigned message_count);
    unsigned first() const { return first_; }
    unsigned last() const { return last_; }
    /// True when the header passes every filter (the position is the caller's, by first/last).
    /// A date that does not parse never passes a date filter.
    bool matches(const MessageHeader& header) const;
    /// The same, and the position is one that --range names.
    bool matches(unsigned position, const MessageHeader& header) const;
    bool filters_dates() const { return since_ || until_; }
    /// True when matches passes every header: no flag, text or date is asked for.
    bool takes_every_header() const {
        return required_flags_ == 0 && refused_flags_ == 0 && to_.pattern().empty() &&
               from_.pattern().empty() && subject_.pattern().empty() && !filters_dates();
    }

  private:
    FoldedFinder to_, from_, subject_;
    std::uint8_t required_flags_ = 0;
    std::uint8_t refused_flags_ = 0;
    std::optional<std::int32_t> since_, until_;
    unsigned first_ = 1, last_ = 0;
    std::vector<PositionRange> ranges_;  // --range; looked at only for a list
};
