#pragma once
// The literal texts that every match of a regular expression holds (RE2's own analysis of
// the pattern), looked for in the text file's window as a literal pattern is: a body that
// holds none of the needed ones cannot have a matching line, and is passed over without the
// expression being run over it.
#include <re2/filtered_re2.h>
#include <re2/re2.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "msgbase/body_reader.h"
#include "util/text_lines.h"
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
    /// The lines of the body (laid out from its stored bytes, just served by reader) that
    /// may hold a match, one bit a line from the first: those whose own needed texts are
    /// there. None when every line may (a match needs none of the texts).
    std::optional<std::uint32_t> lines_that_may_hold(const BodyReader& reader,
                                                     std::span<const std::uint8_t> body,
                                                     const BodyLines& lines);

    /// The length of the shortest needed text; 0 where the texts filter nothing.
    std::size_t shortest_atom() const { return hits_ && !match_without_atoms_ ? shortest_ : 0; }

  private:
    using AtomSet = std::uint64_t;  // a bit for each atom
    /// Whether a text that holds these atoms (and none of the others) may match.
    bool may_match_holding(AtomSet held);
    re2::FilteredRE2 filter_;
    std::optional<WindowHits> hits_;  // none: every text may hold a match
    std::vector<FoldedFinder> finders_;
    bool match_without_atoms_ = true;  // whether a text that holds none may match
    std::size_t shortest_ = 0;
    std::vector<int> found_, potential_;
    std::unordered_map<AtomSet, bool> answers_;  // by the set of atoms a text holds
};
