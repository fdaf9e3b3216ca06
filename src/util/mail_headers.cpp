/*
 * Takes the values of mail header fields apart and gives back readable text. Subjects and names go
 * through decoded_header_text, which replaces encoded words by their UTF-8 text; header_main_value
 * and header_parameter split fields of the form "value; name=value". For an address field,
 * address_name picks the first address, separates its phrase, address and comment, and only then
 * decodes the name. The functions keep no state, and input that does not fit a form is mostly
 * passed on as it stands rather than refused.
 */
#include "util/mail_headers.h"

#include <optional>

#include "util/mail_decoding.h"

namespace {

// Line ends count as blanks, so a value folded over several lines can be handled as one.
bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The result is a view into the caller's text and must not outlive it.
std::string_view trimmed(std::string_view text) {
    while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_space(text.back())) text.remove_suffix(1);
    return text;
}

/// The encoded word at the start of text, decoded, and its length; nullopt when it is none.
std::optional<std::string> encoded_word(std::string_view text, std::size_t& length) {
    if (text.substr(0, 2) != "=?") return std::nullopt;
    const std::size_t charset_end = text.find('?', 2);
    // The word has the form "=?charset?K?data?=". The size is checked before the '?' after the
    // one-letter kind is looked at.
    if (charset_end == std::string_view::npos || charset_end == 2 ||
        charset_end + 2 >= text.size() || text[charset_end + 2] != '?')
        return std::nullopt;
    // The search starts after the third '?', because data may itself begin with "=": in
    // "=?utf-8?Q?=41?=" the "?=" at 9 is no end, the one at 13 is.
    const std::size_t end = text.find("?=", charset_end + 3);
    if (end == std::string_view::npos) return std::nullopt;
    const std::string_view charset = text.substr(2, charset_end - 2);
    const std::string_view encoded = text.substr(charset_end + 3, end - charset_end - 3);
    // An encoded word holds no blanks, so a stray "=?" in plain text does not swallow the words
    // after it.
    if (charset.find_first_of(" \t") != std::string_view::npos ||
        encoded.find_first_of(" \t") != std::string_view::npos)
        return std::nullopt;
    const char kind = text[charset_end + 1];
    std::string bytes;
    if (kind == 'Q' || kind == 'q')
        bytes = from_quoted_printable(encoded, true);
    else if (kind == 'B' || kind == 'b')
        bytes = from_mail_base64(encoded);
    else
        return std::nullopt;
    length = end + 2;
    // With an unknown charset this is nullopt, and decoded_header_text then copies the word as it
    // was written.
    return charset_to_utf8(std::move(bytes), charset);
}

/// Where the first part of an address list ends: at its first ',' outside quotes, comments
/// and angle brackets.
std::size_t first_address_end(std::string_view list) {
    bool quoted = false, angle = false;
    int comment = 0;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const char c = list[i];
        if (quoted) {
            // A backslash takes the next character with it, so an escaped quote does not end the
            // string.
            if (c == '\\')
                ++i;
            else if (c == '"')
                quoted = false;
        } else if (comment > 0) {
            if (c == '\\')
                ++i;
            else
                comment += c == '(' ? 1 : c == ')' ? -1 : 0;
        } else if (c == '"')
            quoted = true;
        else if (c == '(')
            comment = 1;
        else if (c == '<')
            angle = true;
        else if (c == '>')
            angle = false;
        else if (c == ',' && !angle)
            return i;
    }
    return list.size();
}

/// One address taken apart: the phrase before an angle address, the address, the comments.
struct AddressParts {
    // Without an angle address, phrase holds the bare address itself; angle tells the two cases
    // apart.
    std::string phrase, address, comment;
    bool angle = false;
};

AddressParts address_parts(std::string_view text) {
    AddressParts parts;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // Chosen anew for each character: text goes to the phrase until '<' is met, and to the
        // address after it.
        std::string& into = parts.angle ? parts.address : parts.phrase;
        if (c == '"') {
            for (++i; i < text.size() && text[i] != '"'; ++i) {
                if (text[i] == '\\' && i + 1 < text.size()) ++i;
                into += text[i];
            }
        } else if (c == '(') {
            int depth = 1;
            for (++i; i < text.size() && depth > 0; ++i) {
                if (text[i] == '\\' && i + 1 < text.size())
                    ++i;
                else
                    depth += text[i] == '(' ? 1 : text[i] == ')' ? -1 : 0;
                // Inner parentheses are kept, but the one that closes the comment brings the depth
                // to 0 and is left out.
                if (depth > 0) parts.comment += text[i];
            }
            // The inner loop has already stepped past the ')', and the outer loop will step once
            // more; without this the next character would be lost.
            --i;
            // A comment separates like a blank: "a(b)c" reads as "a c".
            into += ' ';
        } else if (c == '<') {
            parts.angle = true;
        } else if (c == '>') {
            break;
        } else {
            into += c;
        }
    }
    return parts;
}

/// "john.smith@host" -> "john smith".
std::string local_part_name(std::string_view address) {
    // Without an '@', find gives npos and the whole text is taken as the name.
    std::string name(trimmed(address.substr(0, address.find('@'))));
    for (char& c : name)
        if (c == '.' || c == '_') c = ' ';
    return single_blanks(name);
}

}  // namespace

std::string single_blanks(std::string_view text) {
    std::string out;
    // The ends are trimmed first, so a run of blanks only ever stands between words and leaves one
    // blank: "a\r\n b" gives "a b".
    for (const char c : trimmed(text)) {
        if (!is_space(c))
            out += c;
        else if (!out.empty() && out.back() != ' ')
            out += ' ';
    }
    return out;
}

std::string decoded_header_text(std::string_view value) {
    std::string out;
    // Where out stood after the last encoded word (npos: not just after one). A plain index,
    // not an optional: g++ 12 at -O3 takes an optional's value for unset here.
    constexpr std::size_t no_word = std::string::npos;
    std::size_t after_word = no_word;
    for (std::size_t i = 0; i < value.size();) {
        std::size_t length = 0;
        if (auto word = encoded_word(value.substr(i), length)) {
            // Blanks between two encoded words are not part of the text (RFC 2047, 6.2).
            if (after_word != no_word && trimmed(std::string_view(out).substr(after_word)).empty())
                out.resize(after_word);
            // With "A" and "B" as two encoded words, out is "A " when the second is met; the blank
            // lies after after_word = 1, so out was cut back to "A" and becomes "AB".
            out += *word;
            after_word = out.size();
            i += length;
            continue;
        }
        // A blank leaves after_word set, since only the next word shows whether the gap counts;
        // any other character settles that it does.
        if (!is_space(value[i])) after_word = no_word;
        out += value[i++];
    }
    return out;
}

std::string header_main_value(std::string_view value) {
    // "Text/Plain; charset=x" gives "text/plain"; without a ';' the whole value is taken.
    return ascii_lower(trimmed(value.substr(0, value.find(';'))));
}

std::string header_parameter(std::string_view value, std::string_view name) {
    const std::string wanted = ascii_lower(name);
    for (std::size_t at = value.find(';'); at != std::string_view::npos;) {
        const std::size_t equals = value.find('=', at);
        if (equals == std::string_view::npos) break;
        // For "text/plain; charset=x" at is 10 and equals is 19, so the 8 characters between give
        // "charset" once trimmed.
        const std::string key = ascii_lower(trimmed(value.substr(at + 1, equals - at - 1)));
        std::size_t end = equals + 1;
        while (end < value.size() && is_space(value[end])) ++end;
        std::string text;
        if (end < value.size() && value[end] == '"') {
            for (++end; end < value.size() && value[end] != '"'; ++end) {
                if (value[end] == '\\' && end + 1 < value.size()) ++end;
                text += value[end];
            }
        } else {
            const std::size_t stop = std::min(value.find(';', end), value.size());
            text = trimmed(value.substr(end, stop - end));
            end = stop;
        }
        // The first parameter of that name wins, and its value keeps its letter case. A missing
        // parameter and an empty one both give an empty string.
        if (key == wanted) return text;
        // The search goes on from the end of the value, so a ';' inside quotes does not start a
        // parameter.
        at = value.find(';', end);
    }
    return {};
}

std::string address_name(std::string_view value) {
    std::string_view first = value.substr(0, first_address_end(value));
    // A group ("Friends: a@b, c@d;"): its first member, or its name when it has none.
    const std::size_t colon = first.find(':');
    // Only a colon before any '<' or '"' marks a group; one inside a quoted name or an angle
    // address does not. A find that meets nothing gives npos, which is greater than any position.
    if (colon != std::string_view::npos && first.find('<') > colon && first.find('"') > colon) {
        // Taken from value, not first, which may have been cut at a comma between the members.
        std::string_view members = value.substr(colon + 1);
        if (const std::size_t end = members.find(';'); end != std::string_view::npos)
            members = members.substr(0, end);
        // The members are shorter than value by at least the colon, so the recursion ends.
        if (!trimmed(members).empty()) return address_name(members);
        return single_blanks(decoded_header_text(first.substr(0, colon)));
    }
    const AddressParts parts = address_parts(first);
    // "John Smith <j@host>" has its name in the phrase, "j@host (John Smith)" in the comment. With
    // neither, the part before the '@' serves.
    std::string name = single_blanks(parts.angle ? parts.phrase : parts.comment);
    if (name.empty()) return local_part_name(parts.angle ? parts.address : parts.phrase);
    // Decoding comes after the address is taken apart, so a comma or bracket inside an encoded
    // word is not read as address syntax. The blanks are made single again because decoding can
    // bring in new ones.
    return single_blanks(decoded_header_text(name));
}
