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

}  // namespace

RegexAtoms::RegexAtoms(const std::string& pattern, const RE2::Options& options) {
    int id = 0;
    if (filter_.Add(pattern, options, &id) != RE2::NoError) return;
    std::vector<std::string> atoms;
    filter_.Compile(&atoms);
    if (atoms.empty() || !std::all_of(atoms.begin(), atoms.end(), foldable)) return;
    for (const std::string& atom : atoms) {
        atoms_.emplace_back(folded(atom));
        finders_.emplace_back(atom);
    }
    filter_.AllPotentials({}, &potential_);
    match_without_atoms_ = !potential_.empty();
}

bool RegexAtoms::may_hold(const BodyReader& reader, std::span<const std::uint8_t> body) {
    if (atoms_.empty()) return true;
    found_.clear();
    for (std::size_t i = 0; i < atoms_.size(); ++i)
        if (atoms_[i].may_hold(reader, body)) found_.push_back(static_cast<int>(i));
    return may_match_with_found();
}

bool RegexAtoms::may_hold(std::string_view text) {
    if (atoms_.empty()) return true;
    found_.clear();
    for (std::size_t i = 0; i < finders_.size(); ++i)
        if (finders_[i].found_in(text)) found_.push_back(static_cast<int>(i));
    return may_match_with_found();
}

std::optional<std::uint32_t> RegexAtoms::lines_that_may_hold(const BodyReader& reader,
                                                             std::span<const std::uint8_t> body,
                                                             const BodyLines& lines) {
    static_assert(grid_lines <= 32, "a line is a bit");
    if (atoms_.empty() || match_without_atoms_) return std::nullopt;
    // Each line is a piece of the stored bytes: an atom's hit lies in the line that holds it
    // whole, if any (one that a line's end cuts is in neither line).
    const auto* window = reader.window().data();
    const auto body_start = static_cast<std::size_t>(body.data() - window);
    std::array<std::size_t, grid_lines> starts{}, ends{};
    for (int line = 0; line < lines.count; ++line) {
        const std::string_view text = lines.lines[static_cast<std::size_t>(line)];
        starts[static_cast<std::size_t>(line)] =
            body_start + static_cast<std::size_t>(
                             reinterpret_cast<const std::uint8_t*>(text.data()) - body.data());
        ends[static_cast<std::size_t>(line)] = starts[static_cast<std::size_t>(line)] + text.size();
    }
    const auto first_lines = starts.begin(), last_lines = starts.begin() + lines.count;
    std::uint32_t any = 0;
    atom_lines_.assign(atoms_.size(), 0);
    for (std::size_t i = 0; i < atoms_.size(); ++i) {
        const std::size_t size = atoms_[i].pattern_size();
        for (const std::uint32_t hit : atoms_[i].hits_in(reader, body)) {
            const auto after = std::upper_bound(first_lines, last_lines, std::size_t{hit});
            if (after == first_lines) continue;
            const auto line = static_cast<std::size_t>(after - first_lines - 1);
            if (hit + size <= ends[line]) atom_lines_[i] |= std::uint32_t{1} << line;
        }
        any |= atom_lines_[i];
    }
    std::uint32_t wanted = 0;
    for (std::uint32_t left = any; left != 0; left &= left - 1) {
        const auto line = static_cast<unsigned>(__builtin_ctz(left));
        if (line_may_hold(line)) wanted |= std::uint32_t{1} << line;
    }
    return wanted;
}

bool RegexAtoms::line_may_hold(unsigned line) {
    // Most lines hold the same few sets of atoms: the answer for a set is kept.
    std::uint64_t set = 0;
    const bool keyed = atoms_.size() <= 64;
    for (std::size_t i = 0; keyed && i < atoms_.size(); ++i)
        set |= std::uint64_t{atom_lines_[i] >> line & 1} << i;
    if (keyed)
        if (const auto known = answers_.find(set); known != answers_.end()) return known->second;
    found_.clear();
    for (std::size_t i = 0; i < atoms_.size(); ++i)
        if (atom_lines_[i] >> line & 1) found_.push_back(static_cast<int>(i));
    const bool may = may_match_with_found();
    if (keyed) answers_.emplace(set, may);
    return may;
}

bool RegexAtoms::may_match_with_found() {
    if (found_.empty()) return match_without_atoms_;
    filter_.AllPotentials(found_, &potential_);
    return !potential_.empty();
}
