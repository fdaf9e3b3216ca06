#pragma once
// The literal texts that every match of a regular expression holds (RE2's own analysis of
// the pattern), looked for in the text file's window as a literal pattern is: a body that
// holds none of the needed ones cannot have a matching line, and is passed over without the
// expression being run over it.
#include <re2/filtered_re2.h>
#include <re2/re2.h>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "msgbase/body_reader.h"
#include "util/text_match.h"
#include "util/window_hits.h"

class RegexAtoms {
  public:
    /// options: those the expression is matched with (case-insensitive, Latin-1).
    RegexAtoms(const std::string& pattern, const RE2::Options& options);
    /// False when the body, just served by reader, cannot hold a match.
    bool may_hold(const BodyReader& reader, std::span<const std::uint8_t> body);
    /// False when the text (a header field) cannot hold a match.
    bool may_hold(std::string_view text);

  private:
    bool may_match_with_found();
    re2::FilteredRE2 filter_;
    std::vector<WindowHits> atoms_;  // empty: every text may hold a match
    std::vector<FoldedFinder> finders_;
    bool match_without_atoms_ = true;  // whether a text that holds none may match
    std::vector<int> found_, potential_;
};
