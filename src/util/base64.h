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
