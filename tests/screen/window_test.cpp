/*
 * Opens, prints in, hides, scrolls and closes text windows on a console and compares the resulting
 * character cells and attributes with expected ones. A window comes back from open_window as an
 * owned handle: hiding, showing and printing borrow it, while close_window takes it by move. Tests
 * of restoring copy the whole screen before a step and compare it afterwards. Coordinates start at
 * 1, and cell and attr take column then row, but row takes the row first, then the column and a
 * length.
 */
#include "screen/window.h"

#include <gtest/gtest.h>

#include "screen/services.h"
#include "support/screen_fixture.h"

namespace {

struct WindowTest : ScreenTest {
    void fill_screen() {
        // Neighbouring cells differ in both letter and attribute, so an image put back one column
        // or row off would not compare equal. Cell (1, 1) gets 'a' + 8, which is 'i', with
        // attribute 2.
        for (int r = 1; r <= 25; ++r) {
            for (int c = 1; c <= 80; ++c) {
                Cell cell{static_cast<std::uint8_t>('a' + (r * 7 + c) % 26),
                          static_cast<std::uint8_t>(r + c)};
                console.restore_rect(c, r, c, r, std::span<const Cell>(&cell, 1));
            }
        }
    }
};

TEST_F(WindowTest, BorderStylesTable) {
    struct Case {
        int style;
        // The corners run clockwise, so bottom right comes before bottom left.
        const char* corners_and_edges;  // tl tr br bl top bottom left right
    };
    const Case cases[] = {
        {0, "\xDA\xBF\xD9\xC0\xC4\xC4\xB3\xB3"},
        {1, "\xC9\xBB\xBC\xC8\xCD\xCD\xBA\xBA"},
        {2, "        "},
        {3, "\xDA\xB7\xBC\xD4\xC4\xCD\xB3\xBA"},
        {4, "\xC7\xB6\xBC\xC8\xC4\xCD\xBA\xBA"},
    };
    for (const Case& c : cases) {
        auto w = open_window(console, 10, 5, 20, 9, nullptr, 0, c.style, 0x1F, 0x17);
        const std::string chars = c.corners_and_edges;
        EXPECT_EQ(console.cell(10, 5).ch, static_cast<std::uint8_t>(chars[0])) << c.style;
        EXPECT_EQ(console.cell(20, 5).ch, static_cast<std::uint8_t>(chars[1])) << c.style;
        EXPECT_EQ(console.cell(20, 9).ch, static_cast<std::uint8_t>(chars[2])) << c.style;
        EXPECT_EQ(console.cell(10, 9).ch, static_cast<std::uint8_t>(chars[3])) << c.style;
        EXPECT_EQ(console.cell(15, 5).ch, static_cast<std::uint8_t>(chars[4])) << c.style;
        EXPECT_EQ(console.cell(15, 9).ch, static_cast<std::uint8_t>(chars[5])) << c.style;
        EXPECT_EQ(console.cell(10, 7).ch, static_cast<std::uint8_t>(chars[6])) << c.style;
        EXPECT_EQ(console.cell(20, 7).ch, static_cast<std::uint8_t>(chars[7])) << c.style;
        EXPECT_EQ(attr(10, 5), 0x1F);
        EXPECT_EQ(attr(15, 7), 0x17);
        EXPECT_EQ(console.cell(15, 7).ch, ' ');
        EXPECT_EQ(console.attribute(), 0x17);
        close_window(console, std::move(w));
    }
}

TEST_F(WindowTest, TitlesAreCentredAndCut) {
    // The title is centred between the corners: 78 columns less 8 letters leave 70, so 35 come
    // before it and it starts at column 1 + 1 + 35 = 37. For " HELP " the 55 spare columns are
    // odd; 27 go to the left and the extra one to the right.
    auto messages = open_window(console, 1, 2, 80, 23, "MESSAGES", 0x6F, 1, 0x6F, 0x6E);
    EXPECT_EQ(row(2, 37, 8), "MESSAGES");
    EXPECT_EQ(console.cell(36, 2).ch, 0xCD);
    auto help = open_window(console, 9, 4, 71, 20, " HELP ", 0x30, 1, 0x30, 0x3F);
    EXPECT_EQ(row(4, 37, 6), " HELP ");
    EXPECT_EQ(attr(37, 4), 0x30);
    auto tight = open_window(console, 30, 10, 35, 12, "LONGTITLE", 0x4F, 1, 0x1F, 0x1F);
    EXPECT_EQ(row(10, 30, 6), "\xC9LONG\xBB");
    auto exact = open_window(console, 40, 10, 45, 12, "ABCD", 0x4F, 1, 0x1F, 0x1F);
    // The literal is split because A to D are hex digits and would otherwise be read as part of
    // the \xC9 escape.
    EXPECT_EQ(row(10, 40, 6),
              "\xC9"
              "ABCD\xBB");
    auto untitled = open_window(console, 50, 10, 55, 12, "", 0x4F, 1, 0x1F, 0x1F);
    EXPECT_EQ(row(10, 50, 6), "\xC9\xCD\xCD\xCD\xCD\xBB");
}

TEST_F(WindowTest, StackedWindowsRestoreCellForCell) {
    fill_screen();
    const ScreenCells original = console.cells();
    auto header = open_window(console, 4, 2, 76, 6, nullptr, 0, 1, 0x0A, 0x02);
    const ScreenCells with_header = console.cells();
    // Both windows use row 6, so what the body covers includes the header's bottom frame. Windows
    // must close in reverse order of opening for each to put back the right cells.
    auto body = open_window(console, 4, 6, 76, 20, nullptr, 0, 4, 0x0A, 0x02);
    EXPECT_EQ(console.cell(4, 6).ch, 0xC7) << "the dividing line joins the double sides";
    EXPECT_EQ(console.cell(76, 6).ch, 0xB6);
    EXPECT_EQ(console.cell(40, 6).ch, 0xC4);
    close_window(console, std::move(body));
    EXPECT_EQ(console.cells(), with_header);
    EXPECT_EQ(console.cell(4, 6).ch, 0xC8) << "the header window's bottom frame is back";
    close_window(console, std::move(header));
    EXPECT_EQ(console.cells(), original);
}

TEST_F(WindowTest, HideAndShowKeepTheWindowsImage) {
    fill_screen();
    const ScreenCells original = console.cells();
    auto w = open_window(console, 20, 5, 58, 8, " WARNING! ", 0x4F, 1, 0x4F, 0x4F);
    window_print(console, *w, "  inside");
    const ScreenCells shown = console.cells();
    hide_window(console, w.get());
    EXPECT_EQ(console.cells(), original);
    EXPECT_TRUE(w->hidden);
    close_window(console, std::move(w));
    EXPECT_EQ(console.cells(), original) << "closing a hidden window leaves the screen";

    // The first handle was given up on closing, so an identical window is opened to test showing.
    auto again = open_window(console, 20, 5, 58, 8, " WARNING! ", 0x4F, 1, 0x4F, 0x4F);
    window_print(console, *again, "  inside");
    hide_window(console, again.get());
    show_window(console, *again);
    EXPECT_EQ(console.cells(), shown);
    hide_window(console, nullptr);
    close_window(console, nullptr);
}

TEST_F(WindowTest, WindowPrintScrollsOnlyTheInterior) {
    auto w = open_window(console, 32, 4, 48, 6, nullptr, 0, 1, 0x4F, 0x4F);
    window_print(console, *w, "  Compressing");
    EXPECT_EQ(row(5, 33, 15), "  Compressing  ");
    // The interior is a single row, 15 columns wide, so each newline pushes the line before it out
    // and only the last remains.
    window_print(console, *w, "one\ntwo\nthree");
    EXPECT_EQ(row(5, 33, 5), "three") << "the interior scrolled";
    EXPECT_EQ(console.cell(32, 4).ch, 0xC9) << "the frame did not";
    EXPECT_EQ(console.cell(40, 4).ch, 0xCD);
    EXPECT_EQ(console.cell(40, 6).ch, 0xCD);
    // Printing leaves the console's text area at the full screen, not at the window's interior.
    const TextState s = console.get_text_state();
    EXPECT_EQ(s.left, 1);
    EXPECT_EQ(s.bottom, 25);
    EXPECT_EQ(s.attribute, 0x4F);

    auto lines = open_window(console, 10, 10, 30, 14, nullptr, 0, 1, 0x0A, 0x02);
    window_print(console, *lines, "a\nb");
    EXPECT_EQ(row(11, 11, 1), "a");
    EXPECT_EQ(row(12, 11, 1), "b");
}

TEST_F(WindowTest, ScrollWindowMovesTheInteriorOnly) {
    auto small = open_window(console, 60, 3, 74, 5, nullptr, 0, 1, 0x4E, 0x4E);
    window_print(console, *small, "  Not Found");
    scroll_window(console, small.get(), key::up);
    EXPECT_EQ(row(4, 61, 11), "  Not Found") << "height 3: nothing";

    auto w = open_window(console, 4, 6, 76, 20, nullptr, 0, 4, 0x0A, 0x02);
    window_print(console, *w, "first\nsecond");
    // Only the copy's bounds change. Its frame columns are now 5 and 74, so scrolling moves
    // columns 6 to 73. Column 5 keeps its 'f' while "econd" moves up beside it, giving "fecond";
    // scrolling down brings "econd" back next to the 's' that never moved.
    Window band = *w;  // a narrower band of the interior, as the editor uses
    band.left += 1;
    band.width -= 3;
    scroll_window(console, &band, key::up);
    EXPECT_EQ(row(7, 5, 7), "fecond ") << "column 5 is outside the band";
    EXPECT_EQ(row(8, 6, 6), "      ");
    scroll_window(console, &band, key::down);
    EXPECT_EQ(row(7, 6, 6), "      ");
    EXPECT_EQ(row(8, 5, 7), "second ");
    EXPECT_EQ(console.cell(4, 7).ch, 0xBA);
    scroll_window(console, nullptr, key::up);
}

}  // namespace
