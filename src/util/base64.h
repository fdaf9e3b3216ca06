#pragma once
// Base64 (RFC 4648, with padding) for the stored bytes in JSON and the encoded words of mail
// headers.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

/// The characters of size bytes.
constexpr std::size_t base64_size(std::size_t size) {
    return (size + 2) / 3 * 4;
}
/// The base64 of bytes at to, which has room for base64_size of them; returns the end.
char* put_base64(char* to, std::string_view bytes);
void append_base64(std::string& out, std::string_view bytes);
std::string base64(std::string_view bytes);
/// The bytes of a base64 text; nullopt when it is not one (for import).
std::optional<std::string> from_base64(std::string_view text);
/// The same appended to out (an import's run of bodies, read into one buffer); false, out as
/// it was, when the text is not base64.
bool append_from_base64(std::string& out, std::string_view text);
