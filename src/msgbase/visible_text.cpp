#include "msgbase/visible_text.h"

#include <cstddef>
#include <cstdint>

#include "msgbase/utf8.h"

namespace {

// The length of the character that starts text[at] when it is valid UTF-8 past ASCII and no
// C1 control (which acts on a terminal as an escape does), or 0.
std::size_t utf8_length(std::string_view text, std::size_t at) {
    std::size_t used = 0;
    const auto character = decode_utf8(text, at, used);
    return character && *character >= 0xA0 ? used : 0;
}

bool harmless_ascii(std::uint8_t byte) {
    return (byte >= 0x20 && byte < 0x7F) || byte == '\n' || byte == '\t';
}

}  // namespace

std::string visible_text(std::string_view text) {
    constexpr char digits[] = "0123456789abcdef";
    std::string shown;
    shown.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const auto byte = static_cast<std::uint8_t>(text[at]);
        if (harmless_ascii(byte)) {
            shown += static_cast<char>(byte);
            ++at;
        } else if (const std::size_t length = utf8_length(text, at); length != 0) {
            shown.append(text.substr(at, length));
            at += length;
        } else {
            shown += "\\x";
            shown += digits[byte >> 4];
            shown += digits[byte & 0x0Fu];
            ++at;
        }
    }
    return shown;
}
