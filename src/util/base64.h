#pragma once
// Base64 (RFC 4648, with padding) for the stored bytes in JSON and the encoded words of mail
// headers.
#include <optional>
#include <string>
#include <string_view>

void append_base64(std::string& out, std::string_view bytes);
std::string base64(std::string_view bytes);
/// The bytes of a base64 text; nullopt when it is not one (for import).
std::optional<std::string> from_base64(std::string_view text);
/// The same appended to out (an import's run of bodies, read into one buffer); false, out as
/// it was, when the text is not base64.
bool append_from_base64(std::string& out, std::string_view text);
