#include "screen/terminal_keys.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "screen/terminal_terminfo.h"

// Readable failures.
void PrintTo(const DecodedKey& decoded, std::ostream* out) {
    constexpr const char* kinds[] = {"key", "need more", "rejected"};
    *out << kinds[static_cast<int>(decoded.kind)] << " " << decoded.key << " of " << decoded.length;
}

namespace {

struct SentKey {
    const char* terminal;
    const char* bytes;
    KeyCode key;
};

// What each terminal sends for the program's keys, as measured or published.
const SentKey sent_keys[] = {
    // tmux 3.3a, whatever TERM its pane has; cursor keys in both modes.
    {"tmux", "\033OP", key::f1},
    {"tmux", "\033OQ", key::f2},
    {"tmux", "\033OR", key::f3},
    {"tmux", "\033OS", key::f4},
    {"tmux", "\033[15~", key::f5},
    {"tmux", "\033[17~", key::f6},
    {"tmux", "\033[18~", key::f7},
    {"tmux", "\033[19~", key::f8},
    {"tmux", "\033[20~", key::f9},
    {"tmux", "\033[21~", key::f10},
    {"tmux", "\033[23~", key::f11},
    {"tmux", "\033[24~", key::f12},
    {"tmux", "\033OA", key::up},
    {"tmux", "\033OB", key::down},
    {"tmux", "\033OC", key::right},
    {"tmux", "\033OD", key::left},
    {"tmux", "\033[A", key::up},
    {"tmux", "\033[B", key::down},
    {"tmux", "\033[C", key::right},
    {"tmux", "\033[D", key::left},
    {"tmux", "\033[1~", key::home},
    {"tmux", "\033[4~", key::end},
    {"tmux", "\033[5~", key::pgup},
    {"tmux", "\033[6~", key::pgdn},
    {"tmux", "\033[2~", key::ins},
    {"tmux", "\033[3~", key::del},
    {"tmux", "\033[Z", key::shift_tab},
    {"tmux", "\033[1;5D", key::ctrl_left},
    {"tmux", "\033[1;5C", key::ctrl_right},
    {"tmux", "\033[1;5H", key::ctrl_home},
    {"tmux", "\033[1;5F", key::ctrl_end},
    {"tmux", "\033[5;5~", key::ctrl_pgup},
    {"tmux", "\033[6;5~", key::ctrl_pgdn},
    {"tmux", "\r", key::enter},
    {"tmux", "\t", key::tab},
    {"tmux", "\177", key::backspace},
    {"tmux", "\303\251", 0x82},  // é in UTF-8
    // xterm's PC-style function keys; the Alt alternatives as modifier 3.
    {"xterm", "\033[H", key::home},
    {"xterm", "\033[F", key::end},
    {"xterm", "\033OH", key::home},
    {"xterm", "\033OF", key::end},
    {"xterm", "\033[1;5A", key::ctrl_up},
    {"xterm", "\033[1;5B", key::ctrl_down},
    {"xterm", "\033[5;3~", key::ctrl_pgup},
    {"xterm", "\033[6;3~", key::ctrl_pgdn},
    {"xterm", "\033[1;3H", key::ctrl_home},
    {"xterm", "\033[1;3F", key::ctrl_end},
    {"xterm", "\033[1;3D", key::ctrl_left},
    {"xterm", "\033[1;3C", key::ctrl_right},
    // Meta sends escape: ESC before the key.
    {"meta", "\0331", key::f1},
    {"meta", "\0332", key::f2},
    {"meta", "\0333", key::f3},
    {"meta", "\0334", key::f4},
    {"meta", "\0335", key::f5},
    {"meta", "\0336", key::f6},
    {"meta", "\0337", key::f7},
    {"meta", "\0338", key::f8},
    {"meta", "\0339", key::f9},
    {"meta", "\0330", key::f10},
    {"meta", "\033b", key::ctrl_left},
    {"meta", "\033f", key::ctrl_right},
    {"meta", "\033\033[5~", key::ctrl_pgup},
    {"meta", "\033\033[6~", key::ctrl_pgdn},
    {"meta", "\033\033[1~", key::ctrl_home},
    {"meta", "\033\033[4~", key::ctrl_end},
    {"meta", "\033\033[H", key::ctrl_home},
    {"meta", "\033\033[F", key::ctrl_end},
    // The Linux console.
    {"linux", "\033[[A", key::f1},
    {"linux", "\033[[B", key::f2},
    {"linux", "\033[[C", key::f3},
    {"linux", "\033[[D", key::f4},
    {"linux", "\033[[E", key::f5},
    {"linux", "\033[1~", key::home},
    {"linux", "\033[4~", key::end},
    // The keypad in application mode (NumLock off): rxvt-unicode and st.
    {"rxvt-unicode", "\033Ox", key::up},
    {"rxvt-unicode", "\033Or", key::down},
    {"rxvt-unicode", "\033Ot", key::left},
    {"rxvt-unicode", "\033Ov", key::right},
    {"rxvt-unicode", "\033Op", key::ins},
    {"rxvt-unicode", "\033On", key::del},
    {"rxvt-unicode", "\033Ow", key::home},
    {"rxvt-unicode", "\033Oq", key::end},
    {"rxvt-unicode", "\033Oy", key::pgup},
    {"rxvt-unicode", "\033Os", key::pgdn},
    {"rxvt-unicode", "\033Ou", key::keypad_5},
    {"rxvt-unicode", "\033OM", key::enter},
    {"rxvt-unicode", "\033Ok", '+'},
    {"rxvt-unicode", "\033Om", '-'},
    {"st", "\033Ox", key::up},
    {"st", "\033Or", key::down},
    {"st", "\033Ot", key::left},
    {"st", "\033Ov", key::right},
    {"st", "\033OM", key::enter},
    {"st", "\033[1;5F", key::ctrl_end},  // its description calls it another key
    {"st", "\033[1;5H", key::ctrl_home},
    // rxvt-unicode: Alt with a named key is ESC before the key.
    {"rxvt-unicode", "\033\033[7~", key::ctrl_home},
    {"rxvt-unicode", "\033\033[8~", key::ctrl_end},
    {"rxvt-unicode", "\033\033[5~", key::ctrl_pgup},
    {"rxvt-unicode", "\033\033[6~", key::ctrl_pgdn},
    {"rxvt-unicode", "\033\033[D", key::ctrl_left},
    {"rxvt-unicode", "\033\033[C", key::ctrl_right},
    {"rxvt-unicode", "\033\033OD", key::ctrl_left},
    {"rxvt-unicode", "\033\033OC", key::ctrl_right},
    // alacritty: the keypad's Enter is LF.
    {"alacritty", "\n", key::enter},
    // Shift with a cursor key is the plain key.
    {"xterm", "\033[1;2H", key::home},
    {"xterm", "\033[1;2D", key::left},
    {"xterm", "\033[6;2~", key::pgdn},
    {"rxvt-unicode", "\033[d", key::left},
    {"rxvt-unicode", "\033[7$", key::home},
    // rxvt: its own function keys and the Ctrl forms ending in ^.
    {"rxvt", "\033[11~", key::f1},
    {"rxvt", "\033[12~", key::f2},
    {"rxvt", "\033[13~", key::f3},
    {"rxvt", "\033[14~", key::f4},
    {"rxvt", "\033[7~", key::home},
    {"rxvt", "\033[8~", key::end},
    {"rxvt", "\033[7^", key::ctrl_home},
    {"rxvt", "\033[8^", key::ctrl_end},
    {"rxvt", "\033[5^", key::ctrl_pgup},
    {"rxvt", "\033[6^", key::ctrl_pgdn},
    {"rxvt", "\033Od", key::ctrl_left},
    {"rxvt", "\033Oc", key::ctrl_right},
};

const KeyTable& builtin_table() {
    static const KeyTable table = make_key_table({});
    return table;
}

DecodedKey key_of(KeyCode key, std::size_t length) {
    return {DecodedKey::Kind::key, key, length};
}

TEST(TerminalKeys, EachTerminalsSequencesGiveTheirKeys) {
    for (const SentKey& sent : sent_keys) {
        const std::string bytes = sent.bytes;
        SCOPED_TRACE(testing::Message()
                     << sent.terminal << " sends " << testing::PrintToString(bytes));
        EXPECT_EQ(decode_key(bytes, builtin_table(), false), key_of(sent.key, bytes.size()));
        // Followed by other keys, it still ends where it should.
        EXPECT_EQ(decode_key(bytes + "x\033OA", builtin_table(), false),
                  key_of(sent.key, bytes.size()));
    }
}

TEST(TerminalKeys, NoSequenceIsBoundTwiceOrHidesAnother) {
    KeyTable table;
    for (const KeySequence& entry : builtin_key_sequences())
        EXPECT_TRUE(table.bind(entry.bytes, entry.key))
            << testing::PrintToString(std::string(entry.bytes));
    for (const auto& [bytes, key] : builtin_table().entries())
        EXPECT_FALSE(builtin_table().starts_longer(bytes))
            << testing::PrintToString(bytes) << " starts a longer sequence, which it would hide";
}

TEST(TerminalKeys, CutOffSequencesWaitThenStandAsTheyAre) {
    for (const SentKey& sent : sent_keys) {
        const std::string bytes = sent.bytes;
        for (std::size_t length = 1; length < bytes.size(); ++length) {
            const std::string head = bytes.substr(0, length);
            SCOPED_TRACE(testing::PrintToString(head));
            EXPECT_EQ(decode_key(head, builtin_table(), false).kind, DecodedKey::Kind::need_more);
            const DecodedKey alone = decode_key(head, builtin_table(), true);
            EXPECT_NE(alone.kind, DecodedKey::Kind::need_more);
            EXPECT_GE(alone.length, 1u);
        }
    }
    EXPECT_EQ(decode_key("\033", builtin_table(), true), key_of(key::esc, 1));
    EXPECT_EQ(decode_key("\033\033", builtin_table(), true), key_of(key::esc, 1));  // Esc twice
}

struct CharacterCase {
    const char* bytes;
    DecodedKey decoded;
};

TEST(TerminalKeys, TypedCharactersBecomeTheirCodePage437Bytes) {
    const CharacterCase cases[] = {
        {"a", key_of('a', 1)},
        {"\033x", key_of(key::esc, 1)},                     // Esc, then x
        {"\033\303\251", key_of(key::esc, 1)},              // Esc, then é
        {"\033\033[A", key_of(key::esc, 1)},                // Alt-Up is no key: Esc, then Up
        {"\033[99~x", {DecodedKey::Kind::rejected, 0, 5}},  // a key of no use, whole
        {"\033[1;8Qx", {DecodedKey::Kind::rejected, 0, 6}},
        {"\033Ozx", {DecodedKey::Kind::rejected, 0, 3}},
        {"\033[[Zx", {DecodedKey::Kind::rejected, 0, 4}},
        {"\033[\033[A", key_of(key::esc, 1)},  // Esc, then [ and Up
        {"\177", key_of(key::backspace, 1)},
        {"\302\261", key_of(0xF1, 2)},                             // ±
        {"\342\226\210", key_of(0xDB, 3)},                         // █
        {"\342\206\220", {DecodedKey::Kind::rejected, 0, 3}},      // ← is a control byte's glyph
        {"\360\237\230\200", {DecodedKey::Kind::rejected, 0, 4}},  // no glyph at all
    };
    for (const CharacterCase& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.bytes)));
        EXPECT_EQ(decode_key(c.bytes, builtin_table(), false), c.decoded);
    }
    EXPECT_EQ(decode_key(std::string(1, '\0'), builtin_table(), false), key_of(key::ctrl_at, 1));
}

// A byte that is not valid UTF-8 is read alone as Latin-1; the keys after it are untouched.
TEST(TerminalKeys, InvalidUtf8IsTakenAloneAsLatin1) {
    const CharacterCase cases[] = {
        {"\351a", key_of(0x82, 1)},                        // é from a Latin-1 terminal
        {"\377a", key_of(0x98, 1)},                        // ÿ
        {"\303a", {DecodedKey::Kind::rejected, 0, 1}},     // Ã has no code page 437 form
        {"\200a", {DecodedKey::Kind::rejected, 0, 1}},     // a C1 control
        {"\300\257", {DecodedKey::Kind::rejected, 0, 1}},  // overlong /
        {"\355\240\200", key_of(0xA1, 1)},                 // a surrogate: í, then the rest alone
        {"\342\202a", key_of(0x83, 1)},                    // cut off: â
        {"\260", key_of(0xF8, 1)},                         // °
        {"\333\333", {DecodedKey::Kind::rejected, 0, 1}},  // raw code page 437 █: Û has no form
    };
    for (const CharacterCase& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.bytes)));
        EXPECT_EQ(decode_key(c.bytes, builtin_table(), false), c.decoded);
    }
    // A sequence cut off at the end waits for more, then stands alone.
    EXPECT_EQ(decode_key("\342\202", builtin_table(), false).kind, DecodedKey::Kind::need_more);
    EXPECT_EQ(decode_key("\342\202", builtin_table(), true), key_of(0x83, 1));
}

// Any run of bytes decodes to keys and rejections that use every byte, and never waits once
// it has waited: input cannot stall on what the bytes say.
TEST(TerminalKeys, EveryByteRunIsUsedUp) {
    std::uint32_t seed = 12345;
    for (int run = 0; run < 2000; ++run) {
        std::string bytes;
        for (int i = 0; i < 12; ++i) {
            seed = seed * 1103515245 + 12345;
            const char pool[] = {'\033', '[',    'O',    '1',    ';', '5', '~', 'A',  'x', '\303',
                                 '\251', '\342', '\200', '\377', ']', 'P', 'M', '\\', '\a'};
            bytes += pool[(seed >> 16) % sizeof pool];
        }
        std::size_t at = 0;
        while (at < bytes.size()) {
            const DecodedKey decoded =
                decode_key(std::string_view(bytes).substr(at), builtin_table(), true);
            ASSERT_NE(decoded.kind, DecodedKey::Kind::need_more) << testing::PrintToString(bytes);
            ASSERT_GE(decoded.length, 1u);
            at += decoded.length;
        }
        EXPECT_EQ(at, bytes.size());
    }
}

// The keys a run of reads gives, decoded as the terminal's input decodes them: bytes that
// stop short wait for the next read, and after the last read they have waited in vain.
std::vector<KeyCode> keys_from_reads(const std::vector<std::string>& reads) {
    std::string pending;
    std::vector<KeyCode> keys;
    const auto decode_pending = [&](bool waited) {
        while (!pending.empty()) {
            const DecodedKey decoded = decode_key(pending, builtin_table(), waited);
            if (decoded.kind == DecodedKey::Kind::need_more) return;
            if (decoded.kind == DecodedKey::Kind::key) keys.push_back(decoded.key);
            pending.erase(0, decoded.length);
        }
    };
    for (const std::string& read : reads) {
        pending += read;
        decode_pending(false);
    }
    decode_pending(true);
    return keys;
}

struct StreamCase {
    const char* what;
    std::string bytes;
    std::vector<KeyCode> keys;
};

// Bytes only a terminal sends never act as keys, and ESC before a key with no Alt meaning is
// Esc and then that key; the same however the bytes are cut into reads.
TEST(TerminalKeys, WhatOnlyATerminalSendsIsDroppedWhole) {
    const StreamCase cases[] = {
        {"mouse click in column 81", "\033[M q!v", {'v'}},
        {"mouse report cut off at the end", "\033[M q", {}},
        {"two mouse reports", "\033[M#q!\033[M q!", {}},
        {"OSC colour reply ended by ST", "\033]11;rgb:0000/0000/0000\033\\r", {'r'}},
        {"OSC ended by BEL", "\033]0;title\ar", {'r'}},
        {"DCS reply", "\033P1$r0m\033\\x", {'x'}},
        {"APC reply", "\033_Gi=1;OK\033\\x", {'x'}},
        {"PM and SOS", "\033^pm\033\\\033Xsos\033\\x", {'x'}},
        {"string ended by another sequence", "\033]no end\033[A", {key::up}},
        {"string cancelled", "\033]abc\030x\033Pdef\032y", {'x', 'y'}},
        {"string cut off at the end", "\033]11;rgb:00", {}},
        {"Esc then ]", "\033]", {key::esc, ']'}},
        {"Esc then P", "\033P", {key::esc, 'P'}},
        {"Esc, Ctrl-End", "\033\033[1;5F", {key::esc, key::ctrl_end}},
        {"Esc, Up", "\033\033[A", {key::esc, key::up}},
        {"Esc, Ctrl-Home", "\033\033[1;3H", {key::esc, key::ctrl_home}},
        {"Alt-PgUp", "\033\033[5~", {key::ctrl_pgup}},
        {"Esc, a key of no use", "\033\033[99~x", {key::esc, 'x'}},
        {"Esc, a reply", "\033\033]0;t\ax", {key::esc, 'x'}},
        {"Esc three times", "\033\033\033", {key::esc, key::esc, key::esc}},
    };
    for (const StreamCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(keys_from_reads({c.bytes}), c.keys);
        for (std::size_t cut = 1; cut < c.bytes.size(); ++cut)
            EXPECT_EQ(keys_from_reads({c.bytes.substr(0, cut), c.bytes.substr(cut)}), c.keys)
                << "cut at " << cut;
        std::vector<std::string> bytewise;
        for (const char byte : c.bytes) bytewise.emplace_back(1, byte);
        EXPECT_EQ(keys_from_reads(bytewise), c.keys) << "a byte a read";
    }
    // A string longer than any reply stops being waited for: the input never piles up.
    const std::string endless = "\033]" + std::string(10000, 'a');
    EXPECT_EQ(decode_key(endless, builtin_table(), false),
              (DecodedKey{DecodedKey::Kind::rejected, 0, 4096}));
}

// Terminal types the program supports; those whose description is installed are checked.
const char* const terminal_types[] = {"xterm",           "xterm-256color",        "screen",
                                      "screen-256color", "tmux-256color",         "linux",
                                      "rxvt-unicode",    "rxvt-unicode-256color", "st-256color"};

TEST(TerminalKeys, DescriptionsAgreeWithTheBuiltInSequences) {
    int checked = 0;
    for (const char* type : terminal_types) {
        const std::vector<DescribedKey> described = described_key_sequences(type);
        if (described.empty()) continue;
        ++checked;
        const KeyTable table = make_key_table(described);
        for (const DescribedKey& entry : described) {
            if (entry.bytes.size() < 2 || entry.bytes[0] != '\033') continue;
            SCOPED_TRACE(testing::Message() << type << ": " << testing::PrintToString(entry.bytes));
            EXPECT_EQ(decode_key(entry.bytes, table, false), key_of(entry.key, entry.bytes.size()));
        }
    }
    EXPECT_GT(checked, 0) << "no terminal description is installed";
}

}  // namespace
