#pragma once
// Random keys for the soak, weighted towards the keys the program acts on. The weights
// depend on what the status row asks for, so that the keys reach deep into the operations
// (a form filled in, a text typed and saved, a Compress confirmed) as an operator's would.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "screen/keys.h"

/// A small generator of our own, so the same seed gives the same keys everywhere.
struct SoakRandom {
    std::uint64_t state;
    explicit SoakRandom(std::uint64_t seed) : state(seed) {}
    std::uint64_t next() {  // splitmix64
        std::uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    unsigned below(unsigned n) { return static_cast<unsigned>(next() % n); }
};

enum KeyGroup {
    menu_letters,     // the menu's hot letters but C and Q, either case, and F1
    compress_letter,  // C: rare, or a message marked for deletion would go as soon as marked
    quit_letter,      // Q: the program ends and starts again on the same base
    list_keys,        // Up, Down, Home, End, PgUp, PgDn
    enter_key,
    esc_key,
    yes_no,          // Y and N, either case
    action_letters,  // C, S and A of the MESSAGE ACTION menu
    editor_keys,     // cursor moves, Ins, Del, Backspace, Tab, the Ctrl commands
    printable,       // text, with spaces for word wrap and CRs for paragraphs
    function_keys,   // F1 to F10
    any_byte,        // 1 to 255
    any_scan_code,   // 256 + 1 to 256 + 139
    group_count
};

/// Weights of the groups for one status row text (an empty text: any other).
struct KeyWeights {
    std::string_view status;
    unsigned weight[group_count];
};

// clang-format off
//                                               menu comp quit list entr esc  y/n  act  edit text fkey byte scan
constexpr KeyWeights key_weights[] = {
    {"Select a message and a menu operation",   {300,   2,   1, 250,  40,  30,  10,  20,  30,  30,  20,  20,  10}},
    {"Press Y or N",                            { 20,   0,   0,  10,  20,  20, 300,   0,  10,  20,   5,  10,   5}},
    {"Press C, S, or A",                        { 10,   0,   0,  10,  20,  30,  10, 300,  10,  20,   5,  10,   5}},
    {"Press F1 for help",                       {  5,   0,   0,  40, 100,  40,   5,   0, 200, 500,  20,  20,  10}},
    {"Enter message information or press ESC to exit",
                                                {  5,   0,   0,  10, 200,  10,  20,   0, 100, 500,  10,  10,   5}},
    {"Enter search criteria or press ESC to exit",
                                                {  5,   0,   0,  10, 150,  60,  10,   0, 100, 300,  10,  10,   5}},
    {"",                                        { 40,   0,   0,  60, 100, 120,  60,  10,  80, 150,  30,  20,  10}},
};
// clang-format on

class SoakKeys {
  public:
    explicit SoakKeys(std::uint64_t seed) : random_(seed) {}

    /// The next key for a screen whose status row reads status.
    KeyCode next(std::string_view status) {
        const KeyWeights& w = weights_for(status);
        unsigned total = 0;
        for (unsigned weight : w.weight) total += weight;
        unsigned pick = random_.below(total);
        int group = 0;
        while (pick >= w.weight[group]) pick -= w.weight[group++];
        return key_of(static_cast<KeyGroup>(group));
    }

  private:
    static const KeyWeights& weights_for(std::string_view status) {
        for (const KeyWeights& w : key_weights)
            if (w.status == status || w.status.empty()) return w;
        return key_weights[0];
    }

    KeyCode one_of(std::initializer_list<KeyCode> keys) {
        return keys.begin()[random_.below(static_cast<unsigned>(keys.size()))];
    }
    KeyCode either_case(const char* letters) {
        const KeyCode upper = static_cast<unsigned char>(
            letters[random_.below(std::char_traits<char>::length(letters))]);
        return random_.below(2) ? upper : static_cast<KeyCode>(upper + 32);
    }

    KeyCode key_of(KeyGroup group) {
        switch (group) {
            case menu_letters:
                return random_.below(20) == 0 ? key::f1 : either_case("HVVRRRAAADPFF");
            case compress_letter:
                return either_case("C");
            case quit_letter:
                return either_case("Q");
            case list_keys:
                return one_of({key::up, key::down, key::home, key::end, key::pgup, key::pgdn});
            case enter_key:
                return key::enter;
            case esc_key:
                return key::esc;
            case yes_no:
                return either_case("YN");
            case action_letters:
                return either_case("CSA");
            case editor_keys:
                return one_of({key::left,      key::right,
                               key::up,        key::down,
                               key::home,      key::end,
                               key::pgup,      key::pgdn,
                               key::ctrl_left, key::ctrl_right,
                               key::ctrl_home, key::ctrl_end,
                               key::ctrl_pgup, key::ctrl_pgdn,
                               key::ins,       key::del,
                               key::backspace, key::tab,
                               key::shift_tab, static_cast<KeyCode>(1 + random_.below(26))});
            case printable:
                return printable_key();
            case function_keys:
                return static_cast<KeyCode>(key::f1 + random_.below(10));
            case any_byte:
                return static_cast<KeyCode>(1 + random_.below(255));
            case any_scan_code:
                return static_cast<KeyCode>(257 + random_.below(139));
            case group_count:
                break;
        }
        return key::esc;
    }

    KeyCode printable_key() {
        const unsigned r = random_.below(100);
        if (r < 15) return key::space;
        if (r < 18) return key::enter;
        if (r < 22) return static_cast<KeyCode>(128 + random_.below(128));  // code page 437
        return static_cast<KeyCode>(33 + random_.below(94));
    }

    SoakRandom random_;
};

/// The key that leads back towards the menu at the end of a run, for a status row text.
inline KeyCode ending_key(std::string_view status) {
    struct Step {
        std::string_view status;
        KeyCode key;
    };
    constexpr Step steps[] = {
        {"Select a message and a menu operation", 'Q'},
        {"Press C, S, or A", 'A'},
        {"Press Y or N", 'Y'},
        {"Press any key", key::space},
    };
    for (const Step& s : steps)
        if (s.status == status) return s.key;
    return key::esc;
}
