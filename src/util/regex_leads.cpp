#include "util/regex_leads.h"

#include <algorithm>

#include "util/text_match.h"

namespace {

constexpr auto npos = std::string_view::npos;

/// Characters that stand for themselves anywhere outside a class, whatever follows them.
bool plain(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::string_view(" -_,'\":;!@#%&=<>/~`").find(c) != npos;
}

bool quantifier(char c) {
    return c == '*' || c == '+' || c == '?' || c == '{';
}

/// Where the class opened at open ends (its ']'), or npos. A first ']' is itself, and
/// [:name:] is a class within it, as RE2 reads them.
std::size_t class_end(std::string_view pattern, std::size_t open) {
    std::size_t at = open + 1;
    if (at < pattern.size() && pattern[at] == '^') ++at;
    if (at < pattern.size() && pattern[at] == ']') ++at;
    for (; at < pattern.size(); ++at) {
        if (pattern[at] == '\\') {
            ++at;
        } else if (pattern[at] == '[' && at + 1 < pattern.size() && pattern[at + 1] == ':') {
            at = pattern.find(":]", at + 2);
            if (at == npos) return npos;
            ++at;
        } else if (pattern[at] == ']') {
            return at;
        }
    }
    return npos;
}

/// Whether an alternative stands at the top level of the rest of a pattern (or the rest is
/// not plain to read): a match of the whole might then begin elsewhere than at a lead.
bool alternative_at_top(std::string_view rest) {
    int depth = 0;
    for (std::size_t at = 0; at < rest.size(); ++at) {
        switch (rest[at]) {
            case '\\':
                if (at + 1 < rest.size() && rest[at + 1] == 'Q') {
                    at = rest.find("\\E", at + 2);
                    if (at == npos) return false;  // all the rest is literal
                }
                ++at;
                break;
            case '[':
                at = class_end(rest, at);
                if (at == npos) return true;
                break;
            case '(':
                ++depth;
                break;
            case ')':
                if (--depth < 0) return true;
                break;
            case '|':
                if (depth == 0) return true;
                break;
            default:
                break;
        }
    }
    return depth != 0;
}

/// The leads are tried side by side in one scan of each window.
constexpr std::size_t most_leads = 8;
/// Leads shorter than this are found too often to be worth a try each.
constexpr std::size_t shortest_lead = 3;

}  // namespace

std::optional<LeadShape> lead_shape(std::string_view pattern) {
    LeadShape shape;
    std::size_t at = 0;
    if (pattern.starts_with('(')) {
        // A group of plain alternatives; not one with flags or a name.
        at = pattern.starts_with("(?:") ? 3 : 1;
        if (at == 1 && pattern.starts_with("(?")) return std::nullopt;
        std::string lead;
        for (;; ++at) {
            if (at == pattern.size()) return std::nullopt;
            const char c = pattern[at];
            if (c == '|' || c == ')') {
                if (lead.empty()) return std::nullopt;
                shape.leads.push_back(std::move(lead));
                lead.clear();
                if (c == ')') break;
            } else if (plain(c)) {
                lead += c;
            } else {
                return std::nullopt;
            }
        }
        ++at;
    } else {
        // A plain text, less its last character where a repeat applies to that.
        while (at < pattern.size() && plain(pattern[at])) ++at;
        if (at > 0 && at < pattern.size() && quantifier(pattern[at])) --at;
        if (at == 0) return std::nullopt;
        shape.leads.emplace_back(pattern.substr(0, at));
    }
    if (at < pattern.size() && quantifier(pattern[at])) return std::nullopt;
    shape.rest = pattern.substr(at);
    if (alternative_at_top(shape.rest)) return std::nullopt;
    return shape;
}

/// What every match holds behind a lead, appended to it (folded): the bytes both ends of RE2's
/// range of the matches share, and the range of the next byte where both ends reach it. The
/// range is of the lead in capitals and the rest together, so that the rest is read after a
/// lead as in the text. A match's last byte before a word boundary (\b, \B) may be one the
/// range leaves out (it takes the text to end there): such a rest is not looked into.
void RegexLeads::add_what_follows(std::string& lead, WindowHits::Next& next,
                                  const std::string& rest, const RE2::Options& options) {
    if (rest.find("\\b") != npos || rest.find("\\B") != npos) return;
    const RE2 joined("(?-i:" + lead + ")(?:" + rest + ")", options);
    constexpr int reach = 16;
    std::string least, most;
    if (!joined.ok() ||
        !joined.PossibleMatchRange(&least, &most, static_cast<int>(lead.size()) + reach) ||
        !least.starts_with(lead) || !most.starts_with(lead))
        return;
    std::size_t at = lead.size();
    while (at < least.size() && at < most.size() && least[at] == most[at]) ++at;
    if (at < least.size() && at < most.size()) {
        next.ranged = true;
        next.low = static_cast<std::uint8_t>(least[at]);
        next.high = static_cast<std::uint8_t>(most[at]);
    }
    lead += folded(std::string_view(least).substr(lead.size(), at - lead.size()));
}

std::unique_ptr<RegexLeads> RegexLeads::of(const std::string& pattern, const RE2::Options& options,
                                           std::size_t shortest_atom) {
    const auto shape = lead_shape(pattern);
    if (!shape || shape->leads.size() > most_leads) return nullptr;
    std::vector<std::string> scanned;
    std::vector<WindowHits::Next> nexts;
    for (const std::string& lead : shape->leads) {
        std::string text = folded(lead);
        WindowHits::Next next;
        add_what_follows(text, next, shape->rest, options);
        if (text.size() < std::max(shortest_lead, shortest_atom)) return nullptr;
        scanned.push_back(std::move(text));
        nexts.push_back(next);
    }
    return std::unique_ptr<RegexLeads>(
        new RegexLeads(WindowHits(std::move(scanned), std::move(nexts))));
}

bool RegexLeads::may_hold(const BodyReader& reader, std::span<const std::uint8_t> body) {
    return hits_.may_hold(reader, body);
}

std::uint32_t RegexLeads::matching_lines(const BodyReader& reader,
                                         std::span<const std::uint8_t> body, const BodyLines& lines,
                                         const RE2& regex) {
    const auto window = reader.window();
    std::uint32_t matching = 0;
    int line = 0;
    // Hits and lines both ascend: one walk over each places every hit in its line.
    for (const WindowHits::Hit& hit : hits_.hits_in(reader, body)) {
        while (line < lines.count && line_end_in(lines, line, window.data()) <= hit.at) ++line;
        if (line == lines.count) break;
        const std::size_t start = line_start_in(lines, line, window.data());
        // What a hit holds is in every match: a hit that a line's end cuts is in none.
        if ((matching >> line & 1) || hit.at < start ||
            hit.end > line_end_in(lines, line, window.data()))
            continue;
        const std::string_view text = lines.lines[static_cast<std::size_t>(line)];
        if (regex.Match(text, hit.at - start, text.size(), RE2::ANCHOR_START, nullptr, 0))
            matching |= std::uint32_t{1} << line;
    }
    return matching;
}
