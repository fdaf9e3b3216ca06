#include "util/regex_atoms.h"

#include <algorithm>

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

bool RegexAtoms::may_match_with_found() {
    if (found_.empty()) return match_without_atoms_;
    filter_.AllPotentials(found_, &potential_);
    return !potential_.empty();
}
