/*
 * Checks the helpers built on the console: the status row, key reading, reading text back,
 * recolouring, scrolling and window-relative rectangles. Each test paints known cells, calls one
 * helper and checks the cells around its target as well, since touching too much is as wrong as
 * touching too little.
 */
#include "screen/services.h"

#include <gtest/gtest.h>

#include "support/screen_fixture.h"

namespace {

using ServicesTest = ScreenTest;

TEST_F(ServicesTest, StatusRowIsCentredAndCut) {
    struct Case {
        std::size_t length;
        int first_column;
    };
    // The first column is (80 - length) / 2 + 1, rounded down: 5 gives 38 and 79 gives 1. Length
    // 100 is cut to the 80 columns, and length 0 still paints the whole row.
    for (Case c : {Case{0, 0}, Case{78, 2}, Case{79, 1}, Case{80, 1}, Case{100, 1}, Case{5, 38}}) {
        std::string text;
        for (std::size_t i = 0; i < c.length; ++i) text += static_cast<char>('A' + i % 26);
        show_status(console, text);
        for (int column = 1; column <= 80; ++column) {
            ASSERT_EQ(attr(column, 24), 0x70);
            const bool inside = c.length > 0 && column >= c.first_column &&
                                column < c.first_column + static_cast<int>(c.length);
            const char expected = inside ? text[column - c.first_column] : ' ';
            ASSERT_EQ(static_cast<char>(console.cell(column, 24).ch), expected)
                << "length " << c.length << " column " << column;
        }
    }
}

TEST_F(ServicesTest, KeysAreUpperCasedOnlyForLetters) {
    // The '{' lies just past 'z' and must come back unchanged. Special keys such as 315 have codes
    // above 255, so they cannot be mistaken for a character.
    platform.push_keys({'y', 'Y', key::up, '{', key::esc, key::f1, key::pgdn});
    EXPECT_EQ(read_key_upper(console), 'Y');
    EXPECT_EQ(read_key_upper(console), 'Y');
    EXPECT_EQ(read_key_upper(console), key::up);
    EXPECT_EQ(read_key_upper(console), '{');
    EXPECT_EQ(read_key(console), 27);
    EXPECT_EQ(read_key(console), 315);
    EXPECT_EQ(read_key(console), 337);
}

TEST_F(ServicesTest, ReadScreenTextKeepsInnerBlanks) {
    console.set_text_window(5, 3, 75, 5);
    console.move_cursor(18, 1);
    console.put_string("AB  C   ");
    // Rows and columns are relative to the window, like the cursor's. Trailing blanks are trimmed,
    // leading and inner ones kept, and a blank stretch gives an empty string.
    EXPECT_EQ(read_screen_text(console, 1, 18, 30), "AB  C");
    EXPECT_EQ(read_screen_text(console, 2, 18, 30), "");
    console.move_cursor(1, 3);
    console.put_string("  AB  ");
    EXPECT_EQ(read_screen_text(console, 3, 1, 6), "  AB");
}

TEST_F(ServicesTest, PaintBarChangesOnlyAttributes) {
    console.put_string("Help View");
    // Starts at column 2 and is 4 wide, so columns 2 to 5 change; the console's current attribute
    // does not.
    paint_bar(console, 2, 1, 4, 0x31);
    EXPECT_EQ(row(1, 1, 9), "Help View");
    EXPECT_EQ(attr(1, 1), 0x07);
    EXPECT_EQ(attr(2, 1), 0x31);
    EXPECT_EQ(attr(5, 1), 0x31);
    EXPECT_EQ(attr(6, 1), 0x07);
    const TextState before = console.get_text_state();
    EXPECT_EQ(before.attribute, 0x07);
}

TEST_F(ServicesTest, ScrollRegionTouchesOnlyItsRectangle) {
    // Row r is filled with its own letter, A to Y, with a star left in column 2 just outside the
    // rectangle. A letter out of place then shows which row moved.
    for (int r = 1; r <= 25; ++r) {
        std::vector<Cell> line(80, Cell{static_cast<std::uint8_t>('A' + r - 1), 0x07});
        line[1].ch = line[2].ch = '*';
        console.restore_rect(1, r, 80, r, line);
        console.restore_rect(3, r, 3, r, std::span<const Cell>(&line[0], 1));
    }
    // Rows 4 to 22 move up by one: row 4 gets E from row 5, and row 22 turns blank. Scrolling down
    // afterwards brings E back to row 5.
    scroll_region_up(console, 3, 4, 78, 22, 0x6E);
    EXPECT_EQ(row(4, 3, 1), "E");
    EXPECT_EQ(row(21, 3, 1), "V");
    EXPECT_EQ(row(22, 1, 3), "V* ") << "columns outside the rectangle stay";
    EXPECT_EQ(attr(3, 22), 0x6E);
    EXPECT_EQ(row(3, 1, 1), "C");
    EXPECT_EQ(row(23, 1, 1), "W");
    scroll_region_down(console, 3, 4, 78, 22, 0x13);
    EXPECT_EQ(attr(3, 4), 0x13);
    EXPECT_EQ(row(5, 3, 1), "E");
}

TEST_F(ServicesTest, RelativeRectanglesAreNotClipped) {
    // The window is only 3 columns wide. Relative columns 3 to 6 are screen columns 12 to 15, and
    // the last three lie beyond its edge yet are still written and read.
    console.set_text_window(10, 10, 12, 12);
    std::array<Cell, 4> cells{Cell{'1', 1}, Cell{'2', 2}, Cell{'3', 3}, Cell{'4', 4}};
    EXPECT_TRUE(restore_rect_relative(console, 3, 1, 6, 1, cells));
    EXPECT_EQ(row(10, 12, 4), "1234");
    std::array<Cell, 4> back{};
    EXPECT_TRUE(save_rect_relative(console, 3, 1, 6, 1, back));
    EXPECT_EQ(back, cells);
}

}  // namespace
