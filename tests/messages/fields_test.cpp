/*
 * Feeds scripted key codes to the text, number and yes/no entry fields and checks the key each
 * call returns, the edited value, the screen cells, the cursor and the beeps. The keys have to be
 * queued before the edit call, which reads them until one ends the field. The table tests build
 * their own platform, console and FieldState for each case, so no position, beep or flag carries
 * over. The tests on the fixture's console and field use that carry-over instead, because a flag
 * set by one call changes how later calls behave.
 */
#include "messages/fields.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "screen/services.h"
#include "support/screen_fixture.h"

namespace {

// Rows and columns count from 1. The text and number fields take the row before the column, while
// Console::cell and restore_rect take the column first, so the two constants change places between
// calls.
constexpr int field_row = 5;
constexpr int field_column = 10;
// The text field takes no attribute argument, so the test makes this the console's current one;
// the yes/no field gets it as a parameter.
constexpr std::uint8_t field_attr = 0x71;

struct FieldTest : ScreenTest {
    // Shared by the successive edit calls of one test, which lets form_accepted reach the later
    // fields.
    FieldState field;
};

// One run of the text field. The value expected in the caller's buffer is not listed, because the
// loop derives it from `cells`.
struct TextCase {
    const char* what;
    std::string initial;
    int width;
    std::vector<KeyCode> keys;
    std::string cells;  // the field's cells afterwards, all `width` of them
    KeyCode result;
    // Offset of the cursor from the first cell, counted from 0. It can equal the width: typing A,
    // B, C in three cells leaves it at 3, one past the last cell.
    int position;
    int beeps;
};

TEST_F(FieldTest, TextFieldKeys) {
    using namespace key;
    // Typing overwrites: N on OLD gives NLD, and Esc returns 27 but keeps that edit. Backspace
    // blanks the cell to the left without closing the gap, so ABC with the cursor on B becomes "
    // BC". Ins and Del do shift the rest: Ins on B in a three-cell field gives "A B" and drops the
    // C, Del on A gives "BC ". Right stops on the last cell, while End goes behind the last letter
    // and may stand one past the field, where Ins and Del change nothing.
    const TextCase cases[] = {
        {"typing", "", 10, {'A', 'B', enter}, "AB        ", 13, 2, 0},
        {"small letters in capitals", "", 4, {'a', 'b', enter}, "AB  ", 13, 2, 0},
        {"leading blanks kept", "  AB  ", 6, {enter}, "  AB  ", 13, 0, 0},
        {"backspace after three", "", 4, {'A', 'B', 'C', backspace, enter}, "AB  ", 13, 2, 0},
        {"backspace on the second", "ABC", 3, {right, backspace, enter}, " BC", 13, 0, 0},
        {"backspace at the first cell", "ABC", 3, {backspace, enter}, "ABC", 13, 0, 0},
        {"backspace one past the last", "ABC", 3, {end, backspace, enter}, "AB ", 13, 2, 0},
        {"ins on the second, room left", "ABC", 4, {right, ins, enter}, "A BC", 13, 1, 0},
        {"ins on the second, last lost", "ABC", 3, {right, ins, enter}, "A B", 13, 1, 0},
        {"ins on the last cell", "ABC", 3, {end, left, ins, enter}, "AB ", 13, 2, 0},
        {"del on the first", "ABC", 3, {del, enter}, "BC ", 13, 0, 0},
        {"del on the last cell", "ABC", 3, {end, left, del, enter}, "AB ", 13, 2, 0},
        {"ins and del one past the last", "ABC", 3, {end, ins, del, enter}, "ABC", 13, 3, 0},
        {"one-cell field", "", 1, {'Q', ins, left, del, 'R', enter}, "R", 13, 1, 0},
        {"end after two letters", "AB", 5, {end, enter}, "AB   ", 13, 2, 0},
        {"end in a blank field", "", 5, {right, right, end, enter}, "     ", 13, 0, 0},
        {"home", "ABC", 3, {end, home, 'X', enter}, "XBC", 13, 1, 0},
        {"overflow beeps", "", 3, {'A', 'B', 'C', 'D', enter}, "ABC", 13, 3, 1},
        {"left and right limits", "AB", 2, {left, right, right, right, enter}, "AB", 13, 1, 0},
        {"esc keeps the value shown", "OLD", 3, {'N', esc}, "NLD", 27, 1, 0},
        {"tab", "", 3, {'A', tab}, "A  ", 9, 1, 0},
        {"up", "", 3, {up}, "   ", 328, 0, 0},
        {"down", "", 3, {down}, "   ", 336, 0, 0},
        {"cut to the width", "ABCDEFGH", 5, {enter}, "ABCDE", 13, 0, 0},
        {"code page 437 bytes", "", 4, {0x83, 0xDB, 0xFF, enter}, "\x83\xDB\xFF ", 13, 3, 0},
        {"code page 437 capitals",
         "",
         6,
         {0x82, 0x81, 0xA4, 0x94, 0xE1, enter},
         "\x90\x9A\xA5\x99\xE1 ",
         13,
         5,
         0},
        {"f1 is silent", "", 3, {f1, enter}, "   ", 13, 0, 0},
        {"other keys beep", "AB", 3, {f2, ctrl_left, pgdn, enter}, "AB ", 13, 0, 3},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedPlatform p;
        Console con(p);
        FieldState f;
        for (KeyCode k : c.keys) p.push_key(k);
        std::vector<char> text(c.initial.begin(), c.initial.end());
        // Room for the longer of the initial text and the field, plus a terminating zero. An empty
        // text in a four-cell field gets 5 bytes; the eight letters that are cut to five cells get
        // 9.
        text.resize(std::max<std::size_t>(text.size(), c.width) + 1, '\0');
        con.set_attribute(field_attr);
        const KeyCode result =
            edit_upper_field(con, f, text.data(), field_row, field_column, c.width);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(console_row(con, field_row, field_column, c.width), c.cells);
        std::string trimmed = c.cells;
        // The buffer is expected to hold the cells without their trailing blanks, leading ones
        // included. For an all-blank field find_last_not_of gives npos, and npos + 1 wraps to 0,
        // so erase empties the string as wanted.
        trimmed.erase(trimmed.find_last_not_of(' ') + 1);
        EXPECT_EQ(std::string(text.data()), trimmed);
        EXPECT_EQ(f.position, c.position);
        // The recorded position and the real cursor must agree, also when the position is one past
        // the last cell.
        EXPECT_EQ(con.cursor_x(), field_column + c.position);
        EXPECT_EQ(con.cursor_y(), field_row);
        EXPECT_EQ(p.beeps(), c.beeps);
        // No key may be left over: the field must end on the last key of the case and not on an
        // earlier one.
        EXPECT_EQ(p.keys_left(), 0u);
        // Blank cells count too, so the whole width must carry the attribute and not just the
        // letters.
        for (int i = 0; i < c.width; ++i)
            EXPECT_EQ(con.cell(field_column + i, field_row).attr, field_attr);
    }
}

// Checks how the typed cells become a 16-bit number when the field ends, and which keys are
// refused on the way.
TEST_F(FieldTest, NumberField) {
    struct Case {
        const char* what;
        std::uint16_t initial;
        std::vector<KeyCode> keys;
        std::uint16_t number;
        int beeps;
    };
    // The value wraps at 16 bits: 70000 - 65536 = 4464. Leading blanks are skipped and the first
    // blank after a digit ends the number, so "12 34" gives 12. A field with no digits gives 0.
    // Refused keys beep and leave no trace in the cells: after the minus and the letter, the 5
    // still stands alone.
    const Case cases[] = {
        {"modulo 65536", 0, {'7', '0', '0', '0', '0', key::enter}, 4464, 0},
        {"stops at a blank", 0, {'1', '2', ' ', '3', '4', key::enter}, 12, 0},
        {"leading blanks skipped", 0, {' ', ' ', '4', '2', key::enter}, 42, 0},
        {"blank field", 0, {key::enter}, 0, 0},
        {"blanked by backspace", 7, {key::end, key::backspace, key::enter}, 0, 0},
        {"kept", 65535, {key::tab}, 65535, 0},
        {"a letter and a minus beep", 0, {'-', 'a', '5', key::enter}, 5, 2},
        {"a sixth digit beeps", 0, {'1', '2', '3', '4', '5', '6', key::enter}, 12345, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedPlatform p;
        Console con(p);
        FieldState f;
        for (KeyCode k : c.keys) p.push_key(k);
        // The field edits its argument in place, so it works on a variable and leaves the constant
        // case alone.
        std::uint16_t number = c.initial;
        // Five cells are just enough for 65535, the largest value, which is why a sixth digit is
        // the one that beeps.
        edit_unsigned_field(con, f, number, field_row, field_column, 5);
        EXPECT_EQ(number, c.number);
        EXPECT_EQ(p.beeps(), c.beeps);
    }
}

// Zero opens as a blank field and not as "0"; other numbers start in the first cell.
TEST_F(FieldTest, NumberFieldOpensLeftAlignedOrBlank) {
    std::uint16_t number = 0;
    // One Enter for each of the two edit calls below.
    platform.push_keys({key::enter, key::enter});
    // Puts an x in the field's first cell, so that the blanks expected afterwards must have been
    // drawn by the field itself.
    console.restore_rect(field_column, field_row, field_column, field_row,
                         std::vector<Cell>{Cell{'x', 0x07}});
    edit_unsigned_field(console, field, number, field_row, field_column, 5);
    EXPECT_EQ(row(field_row, field_column, 5), "     ");
    number = 65;
    edit_unsigned_field(console, field, number, field_row, field_column, 5);
    EXPECT_EQ(row(field_row, field_column, 5), "65   ");
}

// Y or N in either case ends the field at once and returns 13, with no Enter needed. Enter, Esc,
// Up and Down end it with the value unchanged.
TEST_F(FieldTest, YesNoField) {
    struct Case {
        const char* what;
        std::vector<KeyCode> keys;
        char choice;
        KeyCode result;
    };
    // F10 has no special meaning here: it is passed over like x and Tab, silently and without
    // setting form_accepted, and the field reads on until the n.
    const Case cases[] = {
        {"small y", {'y'}, 'Y', 13},
        {"N", {'N'}, 'N', 13},
        {"x, F10 and others ignored", {'x', key::f10, key::tab, key::f1, 'n'}, 'N', 13},
        {"enter keeps", {key::enter}, 'Y', 13},
        {"esc keeps", {key::esc}, 'Y', 27},
        {"up", {key::up}, 'Y', 328},
        {"down", {key::down}, 'Y', 336},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedPlatform p;
        Console con(p);
        FieldState f;
        for (KeyCode k : c.keys) p.push_key(k);
        char choice = 'Y';
        // Differs from the field's own attribute, so the check after the call can tell that the
        // console's current attribute was left as it was.
        con.set_attribute(0x17);
        // Unlike the other two fields this one takes the column before the row: 30 is the column,
        // as the cell and cursor checks below confirm.
        EXPECT_EQ(edit_yes_no_field(con, f, choice, 30, 8, field_attr), c.result);
        EXPECT_EQ(choice, c.choice);
        EXPECT_EQ(p.beeps(), 0);
        EXPECT_FALSE(f.form_accepted);
        EXPECT_EQ(con.attribute(), 0x17);
        // Shows the value it opened with, in the field attribute; the caller redraws.
        EXPECT_EQ(con.cell(30, 8), (Cell{'Y', field_attr}));
        EXPECT_EQ(con.cursor_x(), 30);
    }
}

// F10 returns 13, just as Enter does, so a caller can tell them apart only by form_accepted. While
// that flag is set, text and number fields draw their value and return 13 at once.
TEST_F(FieldTest, F10EndsEveryLaterTextAndNumberField) {
    // Ten cells and the terminating zero.
    char to[11] = "JOHN";
    char from[11] = "SYSOP";
    char re[11] = "HELLO";
    std::uint16_t number = 12;
    platform.push_keys({'X', key::f10});
    EXPECT_EQ(edit_upper_field(console, field, to, 3, 5, 10), 13);
    EXPECT_TRUE(field.form_accepted);
    // The later fields show their values and end without reading a key.
    platform.push_key(key::esc);
    EXPECT_EQ(edit_upper_field(console, field, from, 4, 5, 10), 13);
    EXPECT_EQ(edit_unsigned_field(console, field, number, 5, 5, 5), 13);
    EXPECT_EQ(edit_upper_field(console, field, re, 6, 5, 10), 13);
    // The Esc queued after the first field is still there, which proves that none of the three
    // calls read a key.
    EXPECT_EQ(platform.keys_left(), 1u);
    EXPECT_STREQ(to, "XOHN");
    EXPECT_STREQ(from, "SYSOP");
    EXPECT_STREQ(re, "HELLO");
    EXPECT_EQ(number, 12);
    EXPECT_EQ(row(4, 5, 10), "SYSOP     ");
    EXPECT_EQ(row(5, 5, 5), "12   ");
    // The fields do not clear the flag themselves; a caller that wants to edit again has to reset
    // it.
    EXPECT_TRUE(field.form_accepted);
    // The Y/N field still reads its keys.
    char choice = 'N';
    // Returns 27 because it reads the Esc that the other fields left in the queue.
    EXPECT_EQ(edit_yes_no_field(console, field, choice, 5, 7, field_attr), 27);
}

// Random key streams never change a cell outside the field, wherever the field stands; the
// one at the window's bottom-right corner would scroll the window if typing wrapped.
TEST_F(FieldTest, NoKeyChangesACellOutsideTheField) {
    // The field's row and column count from the window's top-left corner, not the screen's.
    struct Placement {
        int left, top, right, bottom;  // text window
        int row, column, width;        // field, relative
    };
    // The second field covers columns 73 to 80 of the last row and so ends in the corner. The last
    // one starts at screen column 20 + 35 - 1 = 54 and ends at 60, the right edge of its window,
    // on row 5 + 11 - 1 = 15, its bottom row.
    const Placement placements[] = {
        {1, 1, 80, 25, 5, 10, 8},
        {1, 1, 80, 25, 25, 73, 8},
        {1, 1, 80, 25, 25, 1, 80},
        {20, 5, 60, 15, 11, 35, 7},
    };
    // Holds keys that end a field, keys that move or shift, keys that are refused, and the raw
    // codes 7, 10 and 13, which would ring or move the cursor if they were written out as control
    // characters.
    const KeyCode special[] = {key::backspace, key::tab,      key::enter, key::esc,  key::up,
                               key::down,      key::f1,       key::f10,   key::home, key::left,
                               key::right,     key::end,      key::ins,   key::del,  key::pgup,
                               key::f2,        key::ctrl_end, 7,          10,        13};
    // The fixed seed gives the same keys in every run, so a failure can be repeated.
    std::mt19937 random(20240605);
    for (const Placement& pl : placements) {
        SCOPED_TRACE(pl.column);
        ScriptedPlatform p;
        Console con(p);
        FieldState f;
        for (int r = 1; r <= screen_rows; ++r)
            for (int c = 1; c <= screen_columns; ++c) {
                // Neighbouring cells get different letters, one step apart along a row and seven
                // down a column, so a scroll or shift by one cell shows up as a change.
                const Cell cell{static_cast<std::uint8_t>('a' + (r * 7 + c) % 26), 0x1E};
                con.restore_rect(c, r, c, r, std::span<const Cell>(&cell, 1));
            }
        con.set_text_window(pl.left, pl.top, pl.right, pl.bottom);
        const ScreenCells before = con.cells();
        const int first = pl.left + pl.column - 1;
        const int row = pl.top + pl.row - 1;
        // An ASSERT returns from this lambda only. The first wrong cell ends one check, and the
        // test itself goes on.
        auto check_outside = [&] {
            for (int r = 1; r <= screen_rows; ++r)
                for (int c = 1; c <= screen_columns; ++c) {
                    if (r == row && c >= first && c < first + pl.width) continue;
                    // Cells are stored row by row from 0: column 54 of row 15 is 14 * 80 + 53 =
                    // 1173.
                    const std::size_t i = (r - 1) * screen_columns + (c - 1);
                    ASSERT_EQ(con.cells()[i], before[i]) << "column " << c << " row " << r;
                }
        };
        for (int round = 0; round < 400; ++round) {
            // About one key in three is special; the others are character codes from 32 to 255.
            const KeyCode k = random() % 3 == 0 ? special[random() % std::size(special)]
                                                : static_cast<KeyCode>(32 + random() % 224);
            p.push_key(k);
        }
        // Ends the last edit call, which would otherwise still want a key when the queue is empty.
        p.push_key(key::esc);
        // Checking at the keys, and not just at the end, also catches a cell that is damaged and
        // later repaired.
        p.on_key = [&](KeyCode) { check_outside(); };
        // The widest placement has 80 cells, plus the terminating zero.
        char text[81] = "START";
        std::uint16_t number = 5;
        // Enter, Tab, Esc, the arrows and F10 each end a call, so it takes many calls to use up
        // the stream. Text and number fields take turns on the same cells.
        for (int call = 0; p.keys_left() > 0; ++call) {
            // Without this, the first F10 would make every later call return without reading a
            // key, and the loop would never end.
            f.form_accepted = false;
            if (call % 2 == 0) {
                edit_upper_field(con, f, text, pl.row, pl.column, pl.width);
            } else {
                edit_unsigned_field(con, f, number, pl.row, pl.column, pl.width);
            }
            check_outside();
        }
    }
}

}  // namespace
