// The key decoder on arbitrary bytes from a terminal: every byte is used up, one key or
// rejection at a time; a decoded key is one of the program's KeyCodes; and a read cut short
// anywhere either asks for more or means what the whole does, so no split of the bytes
// between reads changes the keys.
//
// Input: the bytes as a terminal would send them.
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "screen/terminal_keys.h"

namespace {

const KeyTable& keys() {
    static const KeyTable table = make_key_table({});
    return table;
}

void check_cuts(std::string_view rest, const DecodedKey& whole) {
    for (std::size_t cut = 1; cut < rest.size() && cut <= 16; ++cut) {
        const DecodedKey part = decode_key(rest.substr(0, cut), keys(), false);
        FUZZ_CHECK(part.kind == DecodedKey::Kind::need_more || part == whole);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::size_t at = 0;
    while (at < bytes.size()) {
        const std::string_view rest = bytes.substr(at);
        DecodedKey decoded = decode_key(rest, keys(), false);
        if (decoded.kind != DecodedKey::Kind::need_more) check_cuts(rest, decoded);
        // The end of the input: nothing more comes, as after the Esc delay.
        if (decoded.kind == DecodedKey::Kind::need_more) decoded = decode_key(rest, keys(), true);
        FUZZ_CHECK(decoded.kind != DecodedKey::Kind::need_more);
        FUZZ_CHECK(decoded.length >= 1 && decoded.length <= rest.size());
        if (decoded.kind == DecodedKey::Kind::key)
            FUZZ_CHECK(decoded.key >= 1 && decoded.key < 512);
        at += decoded.length;
    }
    return 0;
}
