#pragma once
// A key sequence for the editor's and the viewer's targets, from fuzzer bytes: a byte below
// 0xE0 is that character, one from 0xE0 a key without a character, the top few switch Scroll
// Lock after the key before; Esc comes once, last. KeyScript plays it on a scripted platform.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "screen/keys.h"
#include "screen/scripted_platform.h"

struct ScriptedKey {
    KeyCode code;
    bool switch_scroll_lock;  // after this key is read
};

inline std::vector<ScriptedKey> keys_from(const std::uint8_t* bytes, std::size_t count) {
    static constexpr KeyCode commands[] = {
        key::enter,      key::del,       key::backspace, key::tab,   key::shift_tab,
        key::up,         key::down,      key::left,      key::right, key::ctrl_left,
        key::ctrl_right, key::ctrl_end,  key::home,      key::end,   key::pgup,
        key::pgdn,       key::f2,        key::f3,        key::f4,    key::ins,
        key::ctrl_pgup,  key::ctrl_pgdn, key::ctrl_home, key::f1,    key::f10};
    constexpr int first_command_byte = 0xE0;
    constexpr int command_count = static_cast<int>(sizeof commands / sizeof commands[0]);
    std::vector<ScriptedKey> keys;
    for (std::size_t i = 0; i < count; ++i) {
        const int b = bytes[i];
        if (b < first_command_byte) {
            if (b == key::esc) continue;
            keys.push_back({static_cast<KeyCode>(b == 0 ? ' ' : b), false});
        } else if (b - first_command_byte < command_count) {
            keys.push_back({commands[b - first_command_byte], false});
        } else if (!keys.empty()) {
            keys.back().switch_scroll_lock = !keys.back().switch_scroll_lock;
        }
    }
    keys.push_back({key::esc, false});
    return keys;
}

/// Queues the keys and, as each is read, runs the check, then switches Scroll Lock where the
/// script says. A dialog that asks for more keys than were given gets Esc.
template <typename Check>
void play_keys(ScriptedPlatform& platform, std::vector<ScriptedKey> keys, Check check) {
    for (const ScriptedKey& k : keys) platform.push_key(k.code);
    auto script = std::make_shared<std::vector<ScriptedKey>>(std::move(keys));
    auto next = std::make_shared<std::size_t>(0);
    platform.on_key = [&platform, script, next, check](KeyCode) {
        check(*next);
        if (*next < script->size() && (*script)[(*next)++].switch_scroll_lock)
            platform.set_scroll_lock(!platform.scroll_lock());
    };
    platform.on_keys_exhausted = [] { return key::esc; };
}
