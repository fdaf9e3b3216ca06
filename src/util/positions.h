#pragma once
// Messages named by position, one syntax in every command: N, A-B, A- (to the last), -B
// (from the first), several of these as separate words or joined by commas ("1,4-6 9").
#include <string>
#include <vector>

struct PositionRange {
    unsigned first, last;  // from 1, first <= last
};

/// The ranges named, in the order given; an open end is 1 or count. A UsageError naming
/// `what` (the option, or "a message number") for a word that is none of the forms.
std::vector<PositionRange> parse_positions(const std::vector<std::string>& words, unsigned count,
                                           const std::string& what);

/// A UsageError for a position past the base's count: "there is no message N".
void refuse_past_end(const std::vector<PositionRange>& ranges, unsigned count);

/// Each position named, in the order named, once (after refuse_past_end: bounded by the count).
std::vector<unsigned> each_position(const std::vector<PositionRange>& ranges);

/// The syntax, for the options' help texts.
constexpr const char* positions_syntax = "N, A-B, A-, -B, or a list of them: 1,4-6";
