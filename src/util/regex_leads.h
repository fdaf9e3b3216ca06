#pragma once
// Where every match of a regular expression must begin, read from the pattern's own text when
// it starts plainly: a literal ("modem [0-9]") or a group of literal alternatives ("(modem|
// floppy) [0-9]+k") with the rest of the pattern behind it and no alternative beside it. Each
// occurrence of a lead in the bodies' window is tried by RE2 anchored there, in its line,
// once the bytes the rest must start with (RE2's own range of the rest's matches) are seen to
// follow it: RE2 then runs over a few bytes a lead, not over every line that holds one.
#include <re2/re2.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "msgbase/body_reader.h"
#include "util/text_lines.h"
#include "util/window_hits.h"

/// The pattern cut at its leads: leads (as typed, none empty) and the rest behind them.
struct LeadShape {
    std::vector<std::string> leads;
    std::string rest;
};
/// The leads of a pattern of that shape; none for any other.
std::optional<LeadShape> lead_shape(std::string_view pattern);

class RegexLeads {
  public:
    /// None where the pattern has no leads, more than the scan takes side by side, or leads
    /// shorter than shortest_atom (the needed texts' filter is then the better one).
    static std::unique_ptr<RegexLeads> of(const std::string& pattern, const RE2::Options& options,
                                          std::size_t shortest_atom);
    /// False when the body, just served by reader, holds no lead followed by what must follow.
    bool may_hold(const BodyReader& reader, std::span<const std::uint8_t> body);
    /// The lines of the body (laid out from its stored bytes, just served by reader) that
    /// match regex, one bit a line from the first.
    std::uint32_t matching_lines(const BodyReader& reader, std::span<const std::uint8_t> body,
                                 const BodyLines& lines, const RE2& regex);

  private:
    explicit RegexLeads(WindowHits hits) : hits_(std::move(hits)) {}
    /// What every match holds behind a lead: appended to the text scanned for, and the range
    /// of the byte after that where the matches say so.
    static void add_what_follows(std::string& lead, WindowHits::Next& next, const std::string& rest,
                                 const RE2::Options& options);
    WindowHits hits_;  // a lead's hit holds what must follow it
};
