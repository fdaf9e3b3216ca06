/*
 * Turns the bytes of a mail into UTF-8 text in two steps that the caller joins. First
 * from_quoted_printable or from_mail_base64 undoes the transfer encoding, then charset_to_utf8
 * converts the resulting bytes from their charset. Malformed input does not stop the work: odd "="
 * signs are kept, base64 ends at the first foreign character, and bytes iconv refuses are
 * replaced. Only a charset that iconv cannot open gives nullopt.
 */
#include "util/mail_decoding.h"

#include <iconv.h>

#include <algorithm>

#include "util/base64.h"

namespace {

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

bool is_blank(char c) {
    return c == ' ' || c == '\t';
}

/// One line of quoted-printable text without its end; false when it ends in a soft break.
bool decode_qp_line(std::string& out, std::string_view line, bool q_word) {
    while (!line.empty() && (is_blank(line.back()) || line.back() == '\r')) line.remove_suffix(1);
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        // Blanks and the CR are already gone, so a "=" followed only by those still counts as a
        // soft break.
        if (c == '=' && i + 1 == line.size()) return false;
        // Both digits must lie within the line. "=E9" gives 14 << 4 | 9, the byte 0xE9; if either
        // is no hex digit, the "=" is copied below like any other character.
        if (c == '=' && i + 2 < line.size()) {
            const int high = hex_value(line[i + 1]);
            const int low = hex_value(line[i + 2]);
            if (high >= 0 && low >= 0) {
                out += static_cast<char>(high << 4 | low);
                i += 2;
                continue;
            }
        }
        // Only a literal '_' becomes a blank; one written as "=5F" was decoded above and stays an
        // underscore.
        out += q_word && c == '_' ? ' ' : c;
    }
    return true;
}

/// The charset's name as iconv and the comparisons here take it: lower case, no language.
std::string charset_name(std::string_view charset) {
    std::string name = ascii_lower(charset);
    const std::size_t language = name.find('*');  // RFC 2231: "utf-8*en"
    if (language != std::string::npos) name.resize(language);
    return name;
}

std::string latin1_to_utf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 8);
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            out += c;
        } else {
            // A Latin-1 byte is its own code point, and from 0x80 up it takes two bytes in UTF-8:
            // 0xE9 becomes 0xC3 0xA9.
            out += static_cast<char>(0xC0 | byte >> 6);
            out += static_cast<char>(0x80 | (byte & 0x3F));
        }
    }
    return out;
}

std::optional<std::string> iconv_to_utf8(std::string_view bytes, const std::string& charset) {
    const iconv_t converter = iconv_open("UTF-8", charset.c_str());
    if (converter == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
    std::string out(bytes.size() * 4 + 16, '\0');
    char* in = const_cast<char*>(bytes.data());  // iconv's interface; it does not write there
    std::size_t in_left = bytes.size();
    char* to = out.data();
    std::size_t out_left = out.size();
    // On failure iconv leaves its pointers and counts at the byte it stopped on, so the loop puts
    // in the replacement, steps over that one byte and goes on from there.
    while (in_left > 0 &&
           iconv(converter, &in, &in_left, &to, &out_left) == static_cast<size_t>(-1)) {
        // A byte the charset does not have: U+FFFD in its place, which has no code page 437
        // form, so that the import says so (or --lossy puts '?').
        if (out_left < 3) break;
        to = std::copy_n("\xEF\xBF\xBD", 3, to);
        out_left -= 3;
        ++in;
        --in_left;
    }
    iconv_close(converter);
    // The buffer was made larger than needed; to marks the end of what was written.
    out.resize(static_cast<std::size_t>(to - out.data()));
    return out;
}

}  // namespace

std::string ascii_lower(std::string_view text) {
    std::string out(text);
    // Only A to Z change, whatever the locale; bytes of UTF-8 text pass through untouched.
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

std::string from_quoted_printable(std::string_view text, bool q_word) {
    std::string out;
    out.reserve(text.size());
    // The bound includes text.size(), so the empty piece after a final line end is still visited
    // and the loop leaves through the break.
    for (std::size_t start = 0; start <= text.size();) {
        const std::size_t end = text.find('\n', start);
        const bool last = end == std::string_view::npos;
        const bool hard =
            decode_qp_line(out, text.substr(start, last ? text.npos : end - start), q_word);
        if (last) break;
        // A soft break adds nothing, so "ab=\ncd" gives "abcd". As the line decoder drops the CR,
        // CRLF comes out as LF.
        if (hard) out += '\n';
        start = end + 1;
    }
    return out;
}

std::string from_mail_base64(std::string_view text) {
    std::string digits;
    digits.reserve(text.size());
    for (const char c : text) {
        const bool digit = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                           (c >= '0' && c <= '9') || c == '+' || c == '/';
        if (digit)
            digits += c;
        else if (c == '=')
            break;
        else if (c != ' ' && c != '\t' && c != '\r' && c != '\n')
            break;
    }
    // Four digits carry three bytes, so the last group is filled up with '=' for from_base64:
    // "QUI" has 3 left over, becomes "QUI=" and gives "AB".
    const std::size_t left = digits.size() % 4;
    if (left == 1)
        digits.pop_back();  // six bits make no byte
    else if (left > 1)
        digits.append(4 - left, '=');
    return from_base64(digits).value_or(std::string());
}

std::optional<std::string> charset_to_utf8(std::string bytes, std::string_view charset) {
    const std::string name = charset_name(charset);
    // Taken as they are, not copied: most mail's text.
    if (name.empty() || name == "utf-8" || name == "utf8" || name == "us-ascii" || name == "ascii")
        return bytes;
    if (name == "iso-8859-1" || name == "iso8859-1" || name == "latin1" || name == "latin-1")
        return latin1_to_utf8(bytes);
    // The lowered name without its language goes to iconv, which decides whether the charset is
    // known.
    return iconv_to_utf8(bytes, name);
}
