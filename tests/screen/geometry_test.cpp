/*
 * Checks that the rectangle-based helpers agree with the plain screen calls. A TextWindowScope
 * narrows the console to an area for its lifetime and then restores the whole screen with the
 * cursor at home. A window opened from a Rect and WindowLooks must draw the same cells as one
 * opened from ten separate values.
 */
#include <gtest/gtest.h>

#include "screen/window.h"
#include "support/screen_fixture.h"

namespace {

struct GeometryTest : ScreenTest {};

TEST_F(GeometryTest, TextWindowScopeGivesTheWholeScreenBackOnEveryExit) {
    const auto write_in = [&](Rect area, bool leave_early) {
        const TextWindowScope scope(console, area);
        console.put_string("ab");
        if (leave_early) return;
        console.put_string("cd");
    };
    write_in({11, 5, 70, 19}, true);
    EXPECT_EQ(row(5, 11, 3), "ab ");
    EXPECT_EQ(console.get_text_state().left, 1);
    EXPECT_EQ(console.get_text_state().bottom, screen_rows);
    // Two columns wide, so "ab" fills the first row and "cd" wraps to the second; the third row
    // keeps it from scrolling.
    write_in({5, 3, 6, 5}, false);
    EXPECT_EQ(row(3, 5, 2), "ab");
    EXPECT_EQ(row(4, 5, 2), "cd");
    const TextState after = console.get_text_state();
    EXPECT_EQ((Rect{after.left, after.top, after.right, after.bottom}), whole_screen);
    EXPECT_EQ(console.cursor_x(), 1);
    EXPECT_EQ(console.cursor_y(), 1);
}

TEST_F(GeometryTest, RectangleAndLooksOpenTheSameWindowAsTheTenValues) {
    const Rect frame{20, 5, 58, 8};
    const WindowLooks looks{" WARNING! ", 0x4F, border_double, 0x1F, 0x17};
    auto by_values =
        open_window(console, 20, 5, 58, 8, " WARNING! ", 0x4F, border_double, 0x1F, 0x17);
    // Copied before the first window closes, so both windows are drawn over the same background
    // and can be compared cell by cell.
    const ScreenCells expected = console.cells();
    close_window(console, std::move(by_values));
    auto by_rect = open_window(console, frame, looks);
    EXPECT_EQ(console.cells(), expected);
    EXPECT_EQ(by_rect->width, frame.width());
    EXPECT_EQ(by_rect->height, frame.height());
}

}  // namespace
