#pragma once
// The decodings of mail text: the transfer encodings (quoted-printable, base64) and the
// charsets a mail's text may be in, to UTF-8.
#include <optional>
#include <string>
#include <string_view>

/// Quoted-printable (RFC 2045): "=XX" a byte, "=" at a line's end joins it to the next,
/// blanks at a line's end dropped. In an encoded word (q_word) '_' is a blank too. A "="
/// that starts neither is kept as it is, as mail programs keep it.
std::string from_quoted_printable(std::string_view text, bool q_word = false);
/// Base64 as mail carries it: lines of it, white space anywhere, the padding optional; the
/// bytes of the whole groups before anything that is not base64.
std::string from_mail_base64(std::string_view text);
/// The text in UTF-8 from the named charset (any letter case; UTF-8, US-ASCII and ISO-8859-1
/// here, any other through the system's iconv); nullopt for a charset it does not know.
std::optional<std::string> charset_to_utf8(std::string bytes, std::string_view charset);
/// The text in lower case (ASCII letters), for names and values mail compares so.
std::string ascii_lower(std::string_view text);
