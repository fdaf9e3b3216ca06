/*
 * Checks how the console turns text into screen cells and when they reach the platform. Tests
 * write through the fixture's console, then read back with row(row, column, length) and
 * attr(column, row). Both take screen coordinates, while the cursor counts from 1 inside the
 * current text window. The scripted platform supplies the keys and records bells, mode changes,
 * cursor and delays.
 */
#include <gtest/gtest.h>

#include "screen/services.h"
#include "support/screen_fixture.h"

namespace {

using ConsoleTest = ScreenTest;

TEST_F(ConsoleTest, OutputRulesInAWindow) {
    console.set_text_window(11, 5, 70, 19);  // 60 columns
    // The 60th x fills the row and wraps the cursor to row 2 at once, so the '\n' moves on to row
    // 3 instead of being absorbed by the wrap.
    console.put_string(std::string(60, 'x') + "\n");
    EXPECT_EQ(console.cursor_y(), 3) << "a full line and '\\n' leave one empty row";
    EXPECT_EQ(console.cursor_x(), 1);

    // Setting the same window again homes the cursor, which is why "a" lands at screen row 5,
    // column 11.
    console.set_text_window(11, 5, 70, 19);
    console.put_string("a\nb");
    EXPECT_EQ(row(5, 11, 1), "a");
    EXPECT_EQ(row(6, 11, 1), "b") << "'\\n' returns to the window's left edge";

    // The row holds "bcd" when '\r' returns to column 1, so Z replaces the b and leaves the cursor
    // in column 2. The first backspace below reaches column 1 and the second has nowhere to go.
    console.put_string("cd\rZ");
    EXPECT_EQ(row(6, 11, 3), "Zcd") << "'\\r' goes to the left edge of the row";
    console.put_char(8);
    console.put_char(8);
    EXPECT_EQ(console.cursor_x(), 1) << "backspace stops at the left edge and erases nothing";
    EXPECT_EQ(row(6, 11, 3), "Zcd");
    console.put_char(7);
    EXPECT_EQ(platform.bells(), 1);
    EXPECT_EQ(console.cursor_x(), 1);
}

// The window is 3 x 2, so the sixth character fills its last cell. The scroll happens with that
// character, not with the next one: "def" moves up to row 3 and row 4 is blank in the current
// attribute.
TEST_F(ConsoleTest, BottomRightCellScrollsTheWindowAtOnce) {
    console.set_text_window(5, 3, 7, 4);
    console.set_attribute(0x1E);
    console.put_string("abcdef");
    EXPECT_EQ(row(3, 5, 3), "def");
    EXPECT_EQ(row(4, 5, 3), "   ");
    EXPECT_EQ(attr(5, 4), 0x1E);
    EXPECT_EQ(console.cursor_y(), 2);
    EXPECT_EQ(console.cursor_x(), 1);
    EXPECT_EQ(row(5, 5, 3), "   ") << "nothing outside the window moves";
}

// Control characters act only when they stand in the format itself. Those that arrive through %s
// or %c each take one cell as a glyph, so the first row holds five cells, the bell stays silent,
// and only the format's own '\n' starts row 2.
TEST_F(ConsoleTest, ValuesAreGlyphsFormatCharactersAct) {
    console.put_text("%s|\n%c", "a\nb\x07", '\r');
    EXPECT_EQ(row(1, 1, 5), "a\nb\x07|");
    EXPECT_EQ(row(2, 1, 1), "\r");
    EXPECT_EQ(platform.bells(), 0);
}

// The put_text arguments differ in number and type from case to case, so each case carries its own
// call as a lambda without captures, which converts to this plain function pointer.
struct FormatCase {
    const char* expected;
    std::string (*run)(Console&);
};

TEST_F(ConsoleTest, PutTextConversions) {
    const FormatCase cases[] = {
        {"[   42]",
         [](Console& c) {
             c.put_text("[%5u]", 42u);
             return std::string();
         }},
        {"[42    ]",
         [](Console& c) {
             c.put_text("[%-6u]", 42u);
             return std::string();
         }},
        {"[ab   ]",
         [](Console& c) {
             // A '*' takes the width from an int argument placed before the value.
             c.put_text("[%-*s]", 5, "ab");
             return std::string();
         }},
        {"[abc]",
         [](Console& c) {
             c.put_text("[%.*s]", 3, "abcdef");
             return std::string();
         }},
        {"[abc  ]",
         [](Console& c) {
             // The precision cuts first and the width pads afterwards: "abcdef" becomes "abc",
             // then two blanks fill it to 5.
             c.put_text("[%-*.*s]", 5, 3, "abcdef");
             return std::string();
         }},
        {"[abcdefgh]",
         [](Console& c) {
             // A width is a minimum, so a longer value is written whole.
             c.put_text("[%-4s]", "abcdefgh");
             return std::string();
         }},
        {"[   x]",
         [](Console& c) {
             c.put_text("[%*c]", 4, 'x');
             return std::string();
         }},
        {"[(7)-MEE]",
         [](Console& c) {
             c.put_text("[(%u)-%.*s]", 7u, 3, "MEETING");
             return std::string();
         }},
        {"[100%]",
         [](Console& c) {
             c.put_text("[100%%]");
             return std::string();
         }},
        {"[65535 ]",
         [](Console& c) {
             c.put_text("[%-6u]", 65535u);
             return std::string();
         }},
    };
    for (const auto& c : cases) {
        // Homes the cursor and wipes the previous case, so that each result starts at row 1,
        // column 1.
        console.set_text_window(1, 1, 80, 25);
        console.clear_window();
        c.run(console);
        const std::string expected = c.expected;
        EXPECT_EQ(row(1, 1, static_cast<int>(expected.size())), expected);
    }
}

TEST_F(ConsoleTest, WindowAndCursorValidation) {
    console.set_text_window(10, 5, 20, 8);
    // Each of these four breaks one rule: left below 1, left beyond right, right beyond 80, bottom
    // beyond 25. A refused call leaves the earlier window as it was.
    console.set_text_window(0, 1, 10, 10);
    console.set_text_window(5, 5, 4, 10);
    console.set_text_window(1, 1, 81, 25);
    console.set_text_window(1, 20, 80, 26);
    TextState s = console.get_text_state();
    EXPECT_EQ(s.left, 10);
    EXPECT_EQ(s.top, 5);
    EXPECT_EQ(s.right, 20);
    EXPECT_EQ(s.bottom, 8);

    // The window is 11 columns by 4 rows, so column 12 and row 5 are the first positions outside
    // it, and column 0 lies before its first.
    console.move_cursor(3, 2);
    console.move_cursor(12, 1);  // outside: ignored
    console.move_cursor(1, 5);
    console.move_cursor(0, 1);
    EXPECT_EQ(console.cursor_x(), 3);
    EXPECT_EQ(console.cursor_y(), 2);
}

TEST_F(ConsoleTest, AttributesAndClearing) {
    console.set_attribute(0x1E);
    // From 0x1E the background 0x10 stays; 0x8A brings blink 0x80 and foreground 0x0A, together
    // 0x9A.
    console.set_text_color(0x8A);
    EXPECT_EQ(console.attribute(), 0x9A) << "foreground and blink replaced, background kept";
    console.restore_attribute();
    EXPECT_EQ(console.attribute(), 0x07);

    console.set_text_window(3, 3, 6, 4);
    console.set_attribute(0x4F);
    console.clear_window();
    EXPECT_EQ(attr(3, 3), 0x4F);
    EXPECT_EQ(attr(6, 4), 0x4F);
    EXPECT_EQ(attr(7, 4), 0x07);
    // Window position (3, 2) is screen column 5, row 4. Clearing includes the cursor's own cell
    // and stops at the window's right edge, so columns 5 and 6 change and 7 does not.
    console.move_cursor(3, 2);
    console.set_attribute(0x20);
    console.clear_to_eol();
    EXPECT_EQ(attr(4, 4), 0x4F);
    EXPECT_EQ(attr(5, 4), 0x20);
    EXPECT_EQ(attr(6, 4), 0x20);
    EXPECT_EQ(attr(7, 4), 0x07);
    EXPECT_EQ(console.cursor_x(), 3);
}

// The blink bit 0x80 is dropped from 0x9E, leaving 0x1E. The platform gets its attribute before
// the console is constructed on it.
TEST(ConsoleStartup, NormalAttributeComesFromTheStartupCellWithoutBlink) {
    ScriptedPlatform platform;
    platform.set_startup_attribute(0x9E);
    Console console(platform);
    EXPECT_EQ(console.normal_attribute(), 0x1E);
    EXPECT_EQ(console.attribute(), 0x1E);
}

TEST_F(ConsoleTest, SaveRectRefusesWhatIsNotOnTheScreen) {
    // Ten cells with a recognisable filling: a refused save must leave them untouched, and the 5 x
    // 2 save at the end needs exactly ten.
    std::vector<Cell> buffer(10, Cell{'?', 0x11});
    EXPECT_FALSE(console.save_rect(0, 1, 4, 1, buffer));
    EXPECT_FALSE(console.save_rect(78, 1, 81, 1, buffer));
    EXPECT_FALSE(console.save_rect(5, 1, 4, 1, buffer));
    EXPECT_FALSE(console.save_rect(1, 25, 2, 26, buffer));
    EXPECT_FALSE(console.save_rect(1, 1, 11, 1, buffer)) << "larger than the buffer";
    EXPECT_EQ(buffer[0], (Cell{'?', 0x11}));
    EXPECT_TRUE(console.save_rect(1, 1, 5, 2, buffer));
}

TEST_F(ConsoleTest, TextModeSwitchResetsTheConsole) {
    console.set_text_window(5, 5, 10, 10);
    console.set_attribute(0x4F);
    console.put_string("x");
    console.set_text_mode(9);  // not a text mode: ignored
    EXPECT_TRUE(platform.mode_changes().empty());
    console.set_text_mode(3);
    EXPECT_EQ(platform.mode_changes(), std::vector<int>{3});
    EXPECT_EQ(console.get_text_state().left, 1);
    EXPECT_EQ(console.get_text_state().bottom, 25);
    EXPECT_EQ(console.attribute(), 0x07);
    EXPECT_EQ(row(5, 5, 1), " ");
}

TEST_F(ConsoleTest, CursorShapeAndVisibilityFollowTheScanLines) {
    set_cursor_visible(console, false);
    console.present();
    EXPECT_FALSE(platform.cursor().visible);
    set_cursor_visible(console, true);
    console.set_cursor_scan_lines({4, 7});
    console.present();
    EXPECT_TRUE(platform.cursor().visible);
    EXPECT_EQ(platform.cursor().shape, CursorShape::block);
    console.set_cursor_scan_lines({6, 7});
    console.present();
    EXPECT_EQ(platform.cursor().shape, CursorShape::underline);
}

// No test line calls present() here: read_key and beep must do it themselves, or a user would be
// asked for a key before seeing the prompt. The one scripted key is used up by the first read, so
// the last read throws instead of hanging.
TEST_F(ConsoleTest, TheScreenIsPresentedBeforeEveryWait) {
    platform.push_keys({'a'});
    console.put_string("hello");
    EXPECT_EQ(read_key(console), 'a');
    EXPECT_EQ(platform.row_text(1, 1, 5), "hello");
    console.put_string("!");
    beep(console);
    EXPECT_EQ(platform.row_text(1, 1, 6), "hello!");
    EXPECT_EQ(platform.beeps(), 1);
    EXPECT_EQ(platform.delayed_ms(), 35u);
    EXPECT_THROW(read_key(console), std::runtime_error) << "reading past the script fails loudly";
}

}  // namespace
