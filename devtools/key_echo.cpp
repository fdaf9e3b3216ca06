// Runs the terminal platform and shows what arrives: the last key codes as decimal numbers,
// the Scroll Lock state, every code page 437 glyph, the colours and a hostile text drawn
// through the cells. 'q' twice in a row quits. The end-to-end key test drives it in tmux.
#include <cstdio>
#include <exception>
#include <string_view>

#include "screen/console.h"
#include "screen/services.h"
#include "screen/terminal_platform.h"

namespace {

// Draws a fixed screen once, then loops: each key read goes to the front of an eight-entry
// history, and only the key, history and state rows are redrawn. Rows count from 1, and the glyph
// block fills rows 6 to 9, so a row moved here must stay clear of its neighbours.
constexpr int key_row = 2;
constexpr int history_row = 3;
constexpr int state_row = 4;
constexpr int glyph_row = 6;  // four rows of 64 glyphs
constexpr int colour_row = 11;
constexpr int hostile_row = 14;
// The literal is split after \x9b because a hex escape takes in every hex digit that follows and
// would swallow the 31.
constexpr std::string_view hostile_text =
    "\x1b]2;PWNED\x07|\x1b[2J|\x9b"
    "31m|\x1bP|\x90|\r\n";

void put_glyphs(Console& console, std::string_view text) {
    for (char ch : text) console.put_glyph(static_cast<std::uint8_t>(ch));
}

void draw_fixed_parts(Console& console) {
    console.set_attribute(0x1F);
    console.move_cursor(1, 1);
    console.put_string("KEY ECHO  press keys; q twice quits");
    console.clear_to_eol();
    console.set_attribute(0x07);
    for (int byte = 0; byte < 256; ++byte) {
        // Byte 200 lands in column 1 + 8 = 9 and row 6 + 3 = 9.
        console.move_cursor(1 + byte % 64, glyph_row + byte / 64);
        console.put_glyph(static_cast<std::uint8_t>(byte));
    }
    console.move_cursor(1, colour_row);
    for (int colour = 0; colour < 16; ++colour) {
        // Colour 0 would be black on black, so it is drawn on grey instead.
        console.set_attribute(static_cast<std::uint8_t>(colour == 0 ? 0x70 : colour));
        console.put_text("F%u ", static_cast<unsigned>(colour));
    }
    console.move_cursor(1, colour_row + 1);
    for (int colour = 0; colour < 8; ++colour) {
        // Eight backgrounds only, since bit 7 of the attribute is blink; background 3 under white
        // text gives 0x3F.
        console.set_attribute(static_cast<std::uint8_t>(0x0F | colour << 4));
        console.put_text("B%u ", static_cast<unsigned>(colour));
    }
    console.set_attribute(0x06);
    console.put_string("BROWN");
    console.set_attribute(0x8E);
    console.put_string(" BLINK");
    console.set_attribute(0x07);
    console.move_cursor(1, hostile_row);
    console.put_string("HOSTILE ");
    put_glyphs(console, hostile_text);
    console.set_attribute(0x30);
    console.move_cursor(1, screen_rows);
    console.put_string("papyron terminal check");
    console.clear_to_eol();
    console.set_attribute(0x07);
}

// history must hold eight entries, newest first; count is the total of keys read, not its length.
void show_keys(Console& console, const KeyCode* history, int count) {
    console.move_cursor(1, key_row);
    console.put_text("KEY %u #%u", static_cast<unsigned>(history[0]), static_cast<unsigned>(count));
    console.clear_to_eol();
    console.move_cursor(1, history_row);
    console.put_string("LAST");
    for (int i = 1; i < 8; ++i) console.put_text(" %u", static_cast<unsigned>(history[i]));
    console.clear_to_eol();
    console.move_cursor(1, state_row);
    console.put_text("SCROLL %u MODE %u", static_cast<unsigned>(scroll_lock_on(console)),
                     static_cast<unsigned>(get_video_mode(console)));
    console.clear_to_eol();
    console.move_cursor(1, key_row + 20);
}

int run() {
    TerminalPlatform terminal;
    Console console(terminal);
    console.clear_window();
    draw_fixed_parts(console);
    KeyCode history[8] = {};
    int count = 0;
    show_keys(console, history, count);
    for (;;) {
        const KeyCode key = read_key(console);
        // Worked out before the shift below, while history[0] is still the previous key.
        const bool second_q = key == 'q' && history[0] == 'q';
        // Runs from the old end down; going upwards would copy one key into every entry.
        for (int i = 7; i > 0; --i) history[i] = history[i - 1];
        history[0] = key;
        show_keys(console, history, ++count);
        if (second_q) break;
    }
    terminal.shutdown();
    return 0;
}

}  // namespace

int main() {
    try {
        return run();
    } catch (const TerminalLost& lost) {
        // run has unwound by now, so its terminal object is already destroyed when this prints.
        std::fprintf(stderr, "key_echo: %s\n", lost.what());
        end_as_signalled(lost);
        return 1;
    } catch (const std::exception& error) {
        // The terminal was put back as the platform unwound.
        std::fprintf(stderr, "key_echo: %s\n", error.what());
        return 1;
    }
}
