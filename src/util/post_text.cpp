#include "util/post_text.h"

#include "util/encoding.h"
#include "util/exit_status.h"

namespace {

/// The bytes of the UTF-8 character that starts with lead (1 for a byte that starts none).
std::size_t character_length(unsigned char lead) {
    if (lead >= 0xF0 && lead < 0xF8) return 4;
    if (lead >= 0xE0) return lead < 0xF0 ? 3 : 1;
    if (lead >= 0xC0) return 2;
    return 1;
}

/// One line without its end, tabs passed through untouched; `where` tells the place of a
/// character (from 1) that cannot go in.
template <typename Where>
void convert_line(std::string& out, std::string_view line, bool lossy, const Where& where) {
    std::size_t at = 0;
    while (at < line.size()) {
        const std::size_t tab = line.find('\t', at);
        const std::string_view piece =
            line.substr(at, tab == std::string_view::npos ? line.npos : tab - at);
        Utf8Failure failure;
        if (auto bytes = utf8_to_cp437(piece, failure)) {
            out += *bytes;
            at += piece.size();
            if (tab != std::string_view::npos) {
                out += '\t';
                ++at;
            }
            continue;
        }
        if (!lossy)
            throw UsageError(where(utf8_characters_in(line, at + failure.at) + 1) +
                             (failure.not_utf8 ? ": the text is not UTF-8"
                                               : ": the character has no code page 437 form") +
                             " (--lossy puts '?' in its place)");
        Utf8Failure none;
        out += utf8_to_cp437(piece.substr(0, failure.at), none).value_or("");
        out += '?';
        const auto lead = static_cast<unsigned char>(piece[failure.at]);
        at += failure.at + (failure.not_utf8 ? 1 : character_length(lead));
    }
}

/// Whether the text holds nothing but printable ASCII, line ends and tabs: then it is its own
/// code page 437 form (most mail is), found at the speed of the look for other bytes.
bool plain_ascii_lines(std::string_view text) {
    for (std::size_t at = 0;; ++at) {
        at += printable_ascii_prefix(text.substr(at));
        if (at == text.size()) return true;
        if (text[at] != '\n' && text[at] != '\t') return false;
    }
}

}  // namespace

std::string post_text_to_cp437(std::string_view utf8, bool lossy) {
    if (plain_ascii_lines(utf8)) return std::string(utf8);
    std::string out;
    std::size_t number = 1;
    for (std::size_t start = 0; start <= utf8.size(); ++number) {
        const std::size_t end = utf8.find('\n', start);
        std::string_view line =
            utf8.substr(start, end == std::string_view::npos ? utf8.npos : end - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        convert_line(out, line, lossy, [number](std::size_t column) {
            return "Line " + std::to_string(number) + ", column " + std::to_string(column);
        });
        if (end == std::string_view::npos) break;
        out += '\n';
        start = end + 1;
    }
    return out;
}

std::string post_field_to_cp437(std::string_view utf8, const std::string& option, bool lossy) {
    std::string out;
    convert_line(out, utf8, lossy, [&option](std::size_t character) {
        return option + ", character " + std::to_string(character);
    });
    return out;
}
