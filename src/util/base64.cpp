#include "util/base64.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace {

constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

/// The two characters of every 12 bits, so that three bytes take two look-ups, not four.
struct PairTable {
    std::array<char, 4096 * 2> pairs{};
    PairTable() {
        for (int v = 0; v < 4096; ++v) {
            pairs[2 * v] = alphabet[v >> 6];
            pairs[2 * v + 1] = alphabet[v & 63];
        }
    }
};

const PairTable& pair_table() {
    static const PairTable table;
    return table;
}

int value_of(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

}  // namespace

void append_base64(std::string& out, std::string_view bytes) {
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t whole = bytes.size() / 3 * 3;
    std::size_t at = out.size();
    out.resize(at + (bytes.size() + 2) / 3 * 4);
    char* to = out.data() + at;
    const char* pairs = pair_table().pairs.data();
    for (std::size_t i = 0; i < whole; i += 3, to += 4) {
        const std::uint32_t v = data[i] << 16 | data[i + 1] << 8 | data[i + 2];
        std::memcpy(to, pairs + 2 * (v >> 12), 2);
        std::memcpy(to + 2, pairs + 2 * (v & 0xFFF), 2);
    }
    const std::size_t left = bytes.size() - whole;
    if (left == 0) return;
    const std::uint32_t v = data[whole] << 16 | (left == 2 ? data[whole + 1] << 8 : 0);
    *to++ = alphabet[v >> 18];
    *to++ = alphabet[v >> 12 & 63];
    *to++ = left == 2 ? alphabet[v >> 6 & 63] : '=';
    *to = '=';
}

std::string base64(std::string_view bytes) {
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    append_base64(out, bytes);
    return out;
}

std::optional<std::string> from_base64(std::string_view text) {
    if (text.size() % 4 != 0) return std::nullopt;
    std::string out;
    out.reserve(text.size() / 4 * 3);
    for (std::size_t i = 0; i < text.size(); i += 4) {
        const bool last = i + 4 == text.size();
        const int pad = last ? (text[i + 3] == '=') + (text[i + 2] == '=') : 0;
        std::uint32_t v = 0;
        for (int k = 0; k < 4; ++k) {
            const int d = k >= 4 - pad ? 0 : value_of(text[i + k]);
            if (d < 0) return std::nullopt;
            v = v << 6 | static_cast<std::uint32_t>(d);
        }
        const char bytes[3] = {static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                               static_cast<char>(v)};
        out.append(bytes, static_cast<std::size_t>(3 - pad));
    }
    return out;
}
