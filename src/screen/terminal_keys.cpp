#include "screen/terminal_keys.h"

#include <algorithm>
#include <cstdint>

#include "screen/cp437.h"

namespace {

// What xterm-style terminals, multiplexers, rxvt and the Linux console send, bound whatever
// the terminal's description says (a multiplexer's Home under TERM=xterm-256color, every
// Ctrl key under TERM=screen).
constexpr KeySequence terminal_sequences[] = {
    {"\033[1~", key::home},
    {"\033[7~", key::home},
    {"\033[H", key::home},
    {"\033OH", key::home},
    {"\033[4~", key::end},
    {"\033[8~", key::end},
    {"\033[F", key::end},
    {"\033OF", key::end},
    {"\033[A", key::up},
    {"\033OA", key::up},
    {"\033[B", key::down},
    {"\033OB", key::down},
    {"\033[C", key::right},
    {"\033OC", key::right},
    {"\033[D", key::left},
    {"\033OD", key::left},
    {"\033[2~", key::ins},
    {"\033[3~", key::del},
    {"\033[5~", key::pgup},
    {"\033[6~", key::pgdn},
    {"\033[Z", key::shift_tab},
    {"\033OP", key::f1},
    {"\033OQ", key::f2},
    {"\033OR", key::f3},
    {"\033OS", key::f4},
    {"\033[11~", key::f1},
    {"\033[12~", key::f2},
    {"\033[13~", key::f3},
    {"\033[14~", key::f4},
    {"\033[[A", key::f1},
    {"\033[[B", key::f2},
    {"\033[[C", key::f3},
    {"\033[[D", key::f4},
    {"\033[[E", key::f5},
    {"\033[15~", key::f5},
    {"\033[17~", key::f6},
    {"\033[18~", key::f7},
    {"\033[19~", key::f8},
    {"\033[20~", key::f9},
    {"\033[21~", key::f10},
    {"\033[23~", key::f11},
    {"\033[24~", key::f12},
    // xterm's modifier forms (parameter 5 is Ctrl) and rxvt's.
    {"\033[1;5H", key::ctrl_home},
    {"\033[1;5F", key::ctrl_end},
    {"\033[5;5~", key::ctrl_pgup},
    {"\033[6;5~", key::ctrl_pgdn},
    {"\033[1;5D", key::ctrl_left},
    {"\033[1;5C", key::ctrl_right},
    {"\033[1;5A", key::ctrl_up},
    {"\033[1;5B", key::ctrl_down},
    {"\033[7^", key::ctrl_home},
    {"\033[8^", key::ctrl_end},
    {"\033[5^", key::ctrl_pgup},
    {"\033[6^", key::ctrl_pgdn},
    {"\033Od", key::ctrl_left},
    {"\033Oc", key::ctrl_right},
    // The keypad in application mode (NumLock off), as SS3 forms, and its middle key.
    {"\033Op", key::ins},
    {"\033Oq", key::end},
    {"\033Or", key::down},
    {"\033Os", key::pgdn},
    {"\033Ot", key::left},
    {"\033Ou", key::keypad_5},
    {"\033Ov", key::right},
    {"\033Ow", key::home},
    {"\033Ox", key::up},
    {"\033Oy", key::pgup},
    {"\033On", key::del},
    {"\033OM", key::enter},
    {"\033Oj", '*'},
    {"\033Ok", '+'},
    {"\033Ol", ','},
    {"\033Om", '-'},
    {"\033Oo", '/'},
    {"\033OX", '='},
    {"\033OE", key::keypad_5},
    {"\033[E", key::keypad_5},
    {"\033[G", key::keypad_5},
    // Shift with a cursor key is the plain key on the PC: xterm's parameter 2, rxvt's $ and
    // lower-case arrows.
    {"\033[1;2H", key::home},
    {"\033[1;2F", key::end},
    {"\033[1;2A", key::up},
    {"\033[1;2B", key::down},
    {"\033[1;2C", key::right},
    {"\033[1;2D", key::left},
    {"\033[5;2~", key::pgup},
    {"\033[6;2~", key::pgdn},
    {"\033[2;2~", key::ins},
    {"\033[3;2~", key::del},
    {"\033[a", key::up},
    {"\033[b", key::down},
    {"\033[c", key::right},
    {"\033[d", key::left},
    {"\033[7$", key::home},
    {"\033[8$", key::end},
    {"\033[5$", key::pgup},
    {"\033[6$", key::pgdn},
    {"\033[2$", key::ins},
    {"\033[3$", key::del},
    // Ctrl with the other keys the PC told apart.
    {"\033[2;5~", key::ctrl_ins},
    {"\033[3;5~", key::ctrl_del},
    {"\033[2^", key::ctrl_ins},
    {"\033[3^", key::ctrl_del},
    {"\033Oa", key::ctrl_up},
    {"\033Ob", key::ctrl_down},
    // Alt as xterm's modifier 3, for the keys whose Alt form stands in for a Ctrl key (see
    // alt_alternatives below).
    {"\033[5;3~", key::ctrl_pgup},
    {"\033[6;3~", key::ctrl_pgdn},
    {"\033[1;3H", key::ctrl_home},
    {"\033[1;3F", key::ctrl_end},
    {"\033[1;3D", key::ctrl_left},
    {"\033[1;3C", key::ctrl_right},
};

// The key capabilities of terminfo, and the PC key each stands for.
constexpr CapabilityKey named_capabilities[] = {
    {"khome", key::home},
    {"kcuu1", key::up},
    {"kpp", key::pgup},
    {"kcub1", key::left},
    {"kb2", key::keypad_5},
    {"kcuf1", key::right},
    {"kend", key::end},
    {"kcud1", key::down},
    {"knp", key::pgdn},
    {"kich1", key::ins},
    {"kdch1", key::del},
    {"kcbt", key::shift_tab},
    {"kbs", key::backspace},
    {"kent", key::enter},
    // The keypad's corners, and what vt220-style entries call Home and End.
    {"ka1", key::home},
    {"ka3", key::pgup},
    {"kc1", key::end},
    {"kc3", key::pgdn},
    {"kfnd", key::home},
    {"kslt", key::end},
    // Shifted cursor keys are the plain keys on the PC.
    {"kHOM", key::home},
    {"kEND", key::end},
    {"kLFT", key::left},
    {"kRIT", key::right},
    {"kri", key::up},
    {"kind", key::down},
    {"kPRV", key::pgup},
    {"kNXT", key::pgdn},
    {"kIC", key::ins},
    {"kDC", key::del},
    // F1-F60 as xterm numbers them: 13-24 shifted, 25-36 with Ctrl, 49-60 with Alt.
    {"kf1", key::f1},
    {"kf2", key::f2},
    {"kf3", key::f3},
    {"kf4", key::f4},
    {"kf5", key::f5},
    {"kf6", key::f6},
    {"kf7", key::f7},
    {"kf8", key::f8},
    {"kf9", key::f9},
    {"kf10", key::f10},
    {"kf11", key::f11},
    {"kf12", key::f12},
    {"kf13", key::shift_f1},
    {"kf14", key::shift_f1 + 1},
    {"kf15", key::shift_f1 + 2},
    {"kf16", key::shift_f1 + 3},
    {"kf17", key::shift_f1 + 4},
    {"kf18", key::shift_f1 + 5},
    {"kf19", key::shift_f1 + 6},
    {"kf20", key::shift_f1 + 7},
    {"kf21", key::shift_f1 + 8},
    {"kf22", key::shift_f1 + 9},
    {"kf25", key::ctrl_f1},
    {"kf26", key::ctrl_f1 + 1},
    {"kf27", key::ctrl_f1 + 2},
    {"kf28", key::ctrl_f1 + 3},
    {"kf29", key::ctrl_f1 + 4},
    {"kf30", key::ctrl_f1 + 5},
    {"kf31", key::ctrl_f1 + 6},
    {"kf32", key::ctrl_f1 + 7},
    {"kf33", key::ctrl_f1 + 8},
    {"kf34", key::ctrl_f1 + 9},
    {"kf49", key::alt_f1},
    {"kf50", key::alt_f1 + 1},
    {"kf51", key::alt_f1 + 2},
    {"kf52", key::alt_f1 + 3},
    {"kf53", key::alt_f1 + 4},
    {"kf54", key::alt_f1 + 5},
    {"kf55", key::alt_f1 + 6},
    {"kf56", key::alt_f1 + 7},
    {"kf57", key::alt_f1 + 8},
    {"kf58", key::alt_f1 + 9},
    // Modified keys among terminfo's extended capabilities; the Alt forms stand in for the
    // Ctrl keys, as above.
    {"kHOM5", key::ctrl_home},
    {"kEND5", key::ctrl_end},
    {"kPRV5", key::ctrl_pgup},
    {"kNXT5", key::ctrl_pgdn},
    {"kLFT5", key::ctrl_left},
    {"kRIT5", key::ctrl_right},
    {"kUP5", key::ctrl_up},
    {"kDN5", key::ctrl_down},
    {"kIC5", key::ctrl_ins},
    {"kDC5", key::ctrl_del},
    {"kHOM3", key::ctrl_home},
    {"kEND3", key::ctrl_end},
    {"kPRV3", key::ctrl_pgup},
    {"kNXT3", key::ctrl_pgdn},
    {"kLFT3", key::ctrl_left},
    {"kRIT3", key::ctrl_right},
};

// Keys that terminals keep for themselves, and the one alternative each that they deliver:
//
//   Key          taken by                               alternative
//   F1 .. F10    help and menu of VTE-based terminals   Alt-1 .. Alt-9, Alt-0
//   Ctrl-PgUp    tab switching                          Alt-PgUp
//   Ctrl-PgDn    tab switching                          Alt-PgDn
//   Ctrl-Home    the Linux console (sends plain Home)   Alt-Home
//   Ctrl-End     the Linux console (sends plain End)    Alt-End
//   Ctrl-Left    the Linux console (sends plain Left)   Alt-B (Alt-Left elsewhere; the
//   Ctrl-Right   the Linux console (sends plain Right)  Alt-F  console switches with it)
//
// Alt comes as xterm's modifier 3 (in the table above) or as ESC before the key's own bytes
// (the Linux console, rxvt, xterm's "meta sends escape"). Alt with any other key is no key.
struct AltKey {
    KeyCode with_alt;
    KeyCode key;
};
constexpr AltKey alt_alternatives[] = {
    {'1', key::f1},
    {'2', key::f2},
    {'3', key::f3},
    {'4', key::f4},
    {'5', key::f5},
    {'6', key::f6},
    {'7', key::f7},
    {'8', key::f8},
    {'9', key::f9},
    {'0', key::f10},
    {'b', key::ctrl_left},
    {'f', key::ctrl_right},
    {key::pgup, key::ctrl_pgup},
    {key::pgdn, key::ctrl_pgdn},
    {key::home, key::ctrl_home},
    {key::end, key::ctrl_end},
    {key::left, key::ctrl_left},
    {key::right, key::ctrl_right},
    // Alt-Backspace itself: ESC before the DEL that terminals send for Backspace, or its ^H.
    {0x7F, key::alt_backspace},
    {key::backspace, key::alt_backspace},
};

KeyCode alternative_for_alt(KeyCode with_alt) {
    for (const AltKey& entry : alt_alternatives)
        if (entry.with_alt == with_alt) return entry.key;
    return 0;
}

constexpr char escape = '\033';
constexpr char line_feed = '\n';
constexpr char bell = '\a';
constexpr char cancel = '\030';
constexpr char substitute = '\032';

// ESC [ M and three bytes for the button and the position: an X10 mouse report.
constexpr std::string_view mouse_report_start = "\033[M";
constexpr std::size_t mouse_report_length = 6;
// OSC, DCS, SOS, PM and APC: a string follows, up to its terminator.
constexpr std::string_view string_introducers = "]PX^_";
constexpr std::size_t longest_string = 4096;

bool is_string_introducer(char byte) {
    return string_introducers.find(byte) != std::string_view::npos;
}

DecodedKey key_of(KeyCode key, std::size_t length) {
    return {DecodedKey::Kind::key, key, length};
}

DecodedKey rejected(std::size_t length) {
    return {DecodedKey::Kind::rejected, 0, length};
}

DecodedKey need_more() {
    return {DecodedKey::Kind::need_more, 0, 0};
}

// A typed character is its code page 437 byte; below 128 it is the ASCII key itself.
DecodedKey character_key(char32_t typed, std::size_t length) {
    if (typed == 0) return key_of(key::ctrl_at, length);
    if (typed == 127) return key_of(key::backspace, length);    // what terminals send for it
    if (typed == line_feed) return key_of(key::enter, length);  // a keypad's Enter, in some
    if (typed < 127) return key_of(static_cast<KeyCode>(typed), length);
    const auto byte = cp437_byte_for(typed);
    return byte ? key_of(*byte, length) : rejected(length);
}

// A byte that neither starts nor continues valid UTF-8 is read alone as Latin-1 (what such a
// terminal sends for é), and becomes the code page 437 byte of that character where it has one.
DecodedKey stray_byte(std::uint8_t byte) {
    return character_key(byte, 1);
}

// The lead bytes of UTF-8 with the number of bytes that follow and the range the first of
// them must lie in (which excludes overlong forms, surrogates and values past U+10FFFF).
struct Utf8Lead {
    std::uint8_t first, last;
    int following;
    std::uint8_t second_low, second_high;
};
constexpr Utf8Lead utf8_leads[] = {
    {0xC2, 0xDF, 1, 0x80, 0xBF}, {0xE0, 0xE0, 2, 0xA0, 0xBF}, {0xE1, 0xEC, 2, 0x80, 0xBF},
    {0xED, 0xED, 2, 0x80, 0x9F}, {0xEE, 0xEF, 2, 0x80, 0xBF}, {0xF0, 0xF0, 3, 0x90, 0xBF},
    {0xF1, 0xF3, 3, 0x80, 0xBF}, {0xF4, 0xF4, 3, 0x80, 0x8F},
};

DecodedKey decode_utf8(std::string_view bytes, bool waited) {
    const auto lead = static_cast<std::uint8_t>(bytes[0]);
    const auto form =
        std::find_if(std::begin(utf8_leads), std::end(utf8_leads),
                     [lead](const Utf8Lead& l) { return lead >= l.first && lead <= l.last; });
    if (form == std::end(utf8_leads)) return stray_byte(lead);
    char32_t value = lead & (0x3F >> form->following);
    for (int i = 1; i <= form->following; ++i) {
        if (static_cast<std::size_t>(i) >= bytes.size())
            return waited ? stray_byte(lead) : need_more();
        const auto next = static_cast<std::uint8_t>(bytes[static_cast<std::size_t>(i)]);
        const std::uint8_t low = i == 1 ? form->second_low : 0x80;
        const std::uint8_t high = i == 1 ? form->second_high : 0xBF;
        if (next < low || next > high) return stray_byte(lead);
        value = value << 6 | (next & 0x3F);
    }
    return character_key(value, static_cast<std::size_t>(form->following) + 1);
}

// The length of a control sequence the table does not know (ESC [ or ESC O, parameters,
// then a final byte), 0 when the bytes are no such sequence, -1 when they stop short of its end.
int unknown_sequence_length(std::string_view bytes) {
    if (bytes.size() < 2 || (bytes[1] != '[' && bytes[1] != 'O')) return 0;
    std::size_t at = 2;
    if (bytes[1] == '[' && at < bytes.size() && bytes[at] == '[')
        ++at;  // the Linux console's F keys
    for (; at < bytes.size(); ++at) {
        const auto byte = static_cast<std::uint8_t>(bytes[at]);
        if (byte >= 0x40 && byte <= 0x7E) return static_cast<int>(at + 1);
        if (byte < 0x20 || byte > 0x3F) return 0;  // parameters and intermediates only
    }
    return -1;
}

DecodedKey decode_escape(std::string_view bytes, const KeyTable& table, bool waited);
DecodedKey decode_mouse_report(std::string_view bytes, bool waited);
DecodedKey decode_string_sequence(std::string_view bytes, const KeyTable& table, bool waited);

// ESC before a key: Alt with that key where it has an Alt meaning, otherwise the Esc key and
// then that key (under a multiplexer's key timeout the two come in one read).
DecodedKey decode_alt(std::string_view bytes, const KeyTable& table, bool waited) {
    const std::string_view rest = bytes.substr(1);
    if (rest[0] == escape) {
        // ESC ESC ESC: no key starting with ESC ESC has an Alt meaning, so the first is Esc.
        if (rest.size() > 1 && rest[1] == escape) return key_of(key::esc, 1);
        const DecodedKey inner = decode_escape(rest, table, waited);
        if (inner.kind == DecodedKey::Kind::need_more) return inner;
        const KeyCode alternative =
            inner.kind == DecodedKey::Kind::key ? alternative_for_alt(inner.key) : 0;
        return alternative ? key_of(alternative, inner.length + 1) : key_of(key::esc, 1);
    }
    if (const KeyCode alternative = alternative_for_alt(static_cast<std::uint8_t>(rest[0])))
        return key_of(alternative, 2);
    return key_of(key::esc, 1);  // the Esc key, then a character typed after it
}

DecodedKey decode_escape(std::string_view bytes, const KeyTable& table, bool waited) {
    if (bytes.size() > 1 && is_string_introducer(bytes[1]))
        return decode_string_sequence(bytes, table, waited);
    if (bytes.starts_with(mouse_report_start)) return decode_mouse_report(bytes, waited);
    for (std::size_t length = 2; length <= bytes.size(); ++length) {
        const std::string_view head = bytes.substr(0, length);
        if (const KeyCode key = table.find(head)) return key_of(key, length);
        if (table.starts_longer(head)) continue;
        // No sequence of the table goes on like this.
        if (bytes[1] == escape) return decode_alt(bytes, table, waited);
        const int unknown = unknown_sequence_length(bytes);
        if (unknown > 0)
            return rejected(static_cast<std::size_t>(unknown));  // a key of no use here
        if (unknown < 0) return waited ? key_of(key::esc, 1) : need_more();
        return decode_alt(bytes, table, waited);
    }
    return waited ? key_of(key::esc, 1) : need_more();
}

// What a terminal sends on its own is never typed: a mouse report and the string sequences
// are dropped whole, however the reads cut them.
DecodedKey decode_mouse_report(std::string_view bytes, bool waited) {
    if (bytes.size() >= mouse_report_length) return rejected(mouse_report_length);
    return waited ? rejected(bytes.size()) : need_more();
}

// Pre: the bytes start with ESC and a string introducer. The string runs to ST (ESC \) or
// BEL; CAN or SUB cancels it, any other ESC ends it and starts a sequence of its own.
DecodedKey decode_string_sequence(std::string_view bytes, const KeyTable& table, bool waited) {
    const std::size_t end = std::min(bytes.size(), longest_string);
    for (std::size_t at = 2; at < end; ++at) {
        const char byte = bytes[at];
        if (byte == bell || byte == cancel || byte == substitute) return rejected(at + 1);
        if (byte != escape) continue;
        if (at + 1 == bytes.size()) return waited ? rejected(at) : need_more();
        return rejected(bytes[at + 1] == '\\' ? at + 2 : at);
    }
    // Past the longest a terminal sends, it is no reply: dropped as far as it went.
    if (end == longest_string) return rejected(longest_string);
    if (!waited) return need_more();
    // ESC and the introducer alone, with nothing after them: the Esc key, then a character.
    if (bytes.size() == 2) return decode_alt(bytes, table, waited);
    return rejected(bytes.size());
}

}  // namespace

bool KeyTable::bind(std::string_view bytes, KeyCode key) {
    return entries_.emplace(std::string(bytes), key).second;
}

KeyCode KeyTable::find(std::string_view bytes) const {
    const auto found = entries_.find(bytes);
    return found == entries_.end() ? 0 : found->second;
}

bool KeyTable::starts_longer(std::string_view bytes) const {
    // Every longer sequence that starts with the bytes sorts right after them.
    const auto next = entries_.upper_bound(bytes);
    return next != entries_.end() && next->first.starts_with(bytes);
}

std::span<const KeySequence> builtin_key_sequences() {
    return terminal_sequences;
}

std::span<const CapabilityKey> capability_keys() {
    return named_capabilities;
}

KeyTable make_key_table(std::span<const DescribedKey> described) {
    KeyTable table;
    for (const KeySequence& entry : terminal_sequences) table.bind(entry.bytes, entry.key);
    for (const DescribedKey& entry : described)
        if (entry.bytes.size() > 1 && entry.bytes[0] == escape) table.bind(entry.bytes, entry.key);
    return table;
}

DecodedKey decode_key(std::string_view bytes, const KeyTable& table, bool waited) {
    const auto first = static_cast<std::uint8_t>(bytes[0]);
    if (first == escape) return decode_escape(bytes, table, waited);
    if (first < 0x80) return character_key(first, 1);
    return decode_utf8(bytes, waited);
}
