#include "util/regex_atoms.h"

#include <algorithm>
#include <array>

#include "util/text_match.h"

namespace {

/// Atoms come in lower case, letters a to z only: those fold as a literal pattern's do. Any
/// other byte above the ASCII range might fold otherwise; such a pattern is not pre-filtered.
bool foldable(const std::string& atom) {
    return !atom.empty() && std::all_of(atom.begin(), atom.end(), [](char c) {
        return static_cast<unsigned char>(c) < 0x80;
    });
}

/// A set of atoms is a bit each: more than this and the pattern is not pre-filtered.
constexpr std::size_t most_atoms = 64;

}  // namespace

RegexAtoms::RegexAtoms(const std::string& pattern, const RE2::Options& options) {
    int id = 0;
    if (filter_.Add(pattern, options, &id) != RE2::NoError) return;
    std::vector<std::string> atoms;
    filter_.Compile(&atoms);
    if (atoms.empty() || atoms.size() > most_atoms ||
        !std::all_of(atoms.begin(), atoms.end(), foldable))
        return;
    std::vector<std::string> folded_atoms;
    for (const std::string& atom : atoms) {
        folded_atoms.push_back(folded(atom));
        finders_.emplace_back(atom);
    }
    shortest_ = std::min_element(atoms.begin(), atoms.end(), [](const auto& a, const auto& b) {
                    return a.size() < b.size();
                })->size();
    hits_.emplace(std::move(folded_atoms));
    filter_.AllPotentials({}, &potential_);
    match_without_atoms_ = !potential_.empty();
}

bool RegexAtoms::may_hold(const BodyReader& reader, std::span<const std::uint8_t> body) {
    if (!hits_) return true;
    const auto body_end =
        static_cast<std::size_t>(body.data() - reader.window().data()) + body.size();
    AtomSet held = 0;
    for (const WindowHits::Hit& hit : hits_->hits_in(reader, body))
        if (hit.end <= body_end) held |= AtomSet{1} << hit.pattern;
    return may_match_holding(held);
}

bool RegexAtoms::may_hold(std::string_view text) {
    if (!hits_) return true;
    AtomSet held = 0;
    for (std::size_t i = 0; i < finders_.size(); ++i)
        if (finders_[i].found_in(text)) held |= AtomSet{1} << i;
    return may_match_holding(held);
}

std::optional<std::uint32_t> RegexAtoms::lines_that_may_hold(const BodyReader& reader,
                                                             std::span<const std::uint8_t> body,
                                                             const BodyLines& lines) {
    static_assert(grid_lines <= 32, "a line is a bit");
    if (!hits_ || match_without_atoms_) return std::nullopt;
    // Each line is a piece of the stored bytes: an atom's hit lies in the line that holds it
    // whole, if any (one that a line's end cuts is in neither line). Hits and lines both
    // ascend, so one walk over each places every hit.
    const auto* window = reader.window().data();
    const auto start_of = [&](int line) { return line_start_in(lines, line, window); };
    const auto end_of = [&](int line) { return line_end_in(lines, line, window); };
    std::array<AtomSet, grid_lines> held{};
    int line = 0;
    for (const WindowHits::Hit& hit : hits_->hits_in(reader, body)) {
        while (line < lines.count && end_of(line) <= hit.at) ++line;
        if (line == lines.count) break;
        if (start_of(line) <= hit.at && hit.end <= end_of(line))
            held[static_cast<std::size_t>(line)] |= AtomSet{1} << hit.pattern;
    }
    std::uint32_t wanted = 0;
    for (int i = 0; i < lines.count; ++i)
        if (held[static_cast<std::size_t>(i)] != 0 &&
            may_match_holding(held[static_cast<std::size_t>(i)]))
            wanted |= std::uint32_t{1} << i;
    return wanted;
}

bool RegexAtoms::may_match_holding(AtomSet held) {
    // Most bodies and lines hold the same few sets of atoms: the answer for a set is kept.
    if (held == 0) return match_without_atoms_;
    if (const auto known = answers_.find(held); known != answers_.end()) return known->second;
    found_.clear();
    for (AtomSet left = held; left != 0; left &= left - 1) found_.push_back(__builtin_ctzll(left));
    filter_.AllPotentials(found_, &potential_);
    const bool may = !potential_.empty();
    answers_.emplace(held, may);
    return may;
}
