/*
 * Checks how the editor finds the end of its text, maps the grid onto the screen, moves and
 * scrolls the cursor and sets its shape. Most tests fill the grid or set fields of the state by
 * hand, call one display function and read the result back from the state, the grid or the
 * console; a few run a whole session instead. The grid has 30 lines of 68 columns and the window
 * shows 13 of them, so the top line goes from 0 to 17. Grid column x appears at screen column 6 +
 * x, and window row r at screen row 7 + r.
 */
#include "editor/display.h"

#include "support/editor_fixture.h"

namespace {

using EditorDisplay = EditorTest;

TEST_F(EditorDisplay, FindTextEnd) {
    struct Case {
        int offset;  // where one character goes, or -1 for none
        int text_end;
    };
    // The text end is the offset one past the last character: a character at 4 gives 5, one in the
    // last cell gives editor_cells, and a blank grid gives 0.
    const Case cases[] = {{-1, 0}, {4, 5}, {editor_cells - 1, editor_cells}, {0, 1}};
    for (const Case& c : cases) {
        std::memset(grid.cells, ' ', editor_cells);
        if (c.offset >= 0) grid.cells[c.offset] = 'x';
        find_text_end(*state);
        EXPECT_EQ(state->text_end, c.text_end) << c.offset;
    }
}

TEST_F(EditorDisplay, NulsBehindTheTextBecomeBlanksOnesBeforeItStay) {
    grid.put(0, 0, "ab");
    // This NUL has text behind it and must survive. The 200 from offset 5 on follow the last
    // character, so they become blanks and do not count towards the text end.
    grid.cells[2] = 0;
    grid.put(0, 3, "cd");
    std::memset(grid.cells + 5, 0, 200);
    run({});
    EXPECT_EQ(state->text_end, 5);
    EXPECT_EQ(grid.cells[2], 0);
    for (int p = 5; p < 205; ++p) ASSERT_EQ(grid.cells[p], ' ') << p;
    EXPECT_EQ(shown_row(1), std::string(editor_width, ' '));
}

TEST_F(EditorDisplay, GridMapsOntoTheWindowInterior) {
    grid.put(0, 0, "A");
    grid.put(0, 67, "Z");
    grid.put(12, 0, "last row");
    grid.put(13, 0, "not shown");
    run({});
    EXPECT_EQ(console.cell(6, 7).ch, 'A');
    EXPECT_EQ(console.cell(73, 7).ch, 'Z');
    EXPECT_EQ(attr(6, 7), 0x02);
    EXPECT_EQ(row(19, 6, 8), "last row");
    EXPECT_EQ(console.cell(4, 7).ch, 0xBA);  // the frame is left alone
    EXPECT_EQ(console.cell(5, 7).ch, ' ');   // and so are the interior's margins
    EXPECT_EQ(console.cell(74, 7).ch, ' ');
    EXPECT_EQ(platform.cursor().column, 6);
    EXPECT_EQ(platform.cursor().row, 7);
}

TEST_F(EditorDisplay, CursorDownScrollsUntilTheLastLine) {
    for (int l = 0; l < editor_lines; ++l) grid.put(l, 0, "line " + std::to_string(l));
    EditorState& s = *state;
    s.cursor_row = 12;
    s.top_line = 17;
    EXPECT_FALSE(cursor_down(s));
    EXPECT_EQ(s.top_line, 17);
    s.top_line = 16;
    // Draws the view for the top line set by hand, so that the rows read afterwards show what
    // cursor_down itself did.
    redraw_view(s);
    EXPECT_TRUE(cursor_down(s));
    EXPECT_EQ(s.top_line, 17);
    EXPECT_EQ(s.cursor_row, 12);
    EXPECT_EQ(s.cursor_line(), 29);
    EXPECT_EQ(shown_row(0).substr(0, 7), "line 17");
    EXPECT_EQ(shown_row(12).substr(0, 7), "line 29");
    s.top_line = 0;
    s.cursor_row = 0;
    cursor_up(s);
    EXPECT_EQ(s.top_line, 0);
    EXPECT_EQ(s.cursor_row, 0);
}

TEST_F(EditorDisplay, EndOfLine) {
    struct Case {
        int col;  // of the line's only character, -1 for an empty line
        int end;
    };
    // The result is the column behind the last character, but at most 67: a character in column 67
    // would give 68, which is outside the line.
    for (const Case c : {Case{-1, 0}, Case{0, 1}, Case{20, 21}, Case{66, 67}, Case{67, 67}}) {
        std::memset(grid.cells, ' ', editor_width);
        if (c.col >= 0) grid.cells[c.col] = 'q';
        // Column 30 is not among the expected results, so a call that does nothing cannot pass.
        state->cursor_col = 30;
        end_of_line(*state);
        EXPECT_EQ(state->cursor_col, c.end) << c.col;
    }
}

TEST_F(EditorDisplay, CursorRightFromTheGridsLastCellStaysOnTheLastLine) {
    at(29, 67);
    cursor_right(*state);
    EXPECT_EQ(cursor_line(), 29);
    EXPECT_EQ(cursor_col(), 0);
    at(3, 67);
    cursor_right(*state);
    EXPECT_EQ(cursor_line(), 4);
    EXPECT_EQ(cursor_col(), 0);
    cursor_left(*state);
    EXPECT_EQ(cursor_line(), 3);
    EXPECT_EQ(cursor_col(), 67);
}

TEST_F(EditorDisplay, CursorShapeKeepsTheEndScanLine) {
    // Insert mode moves the start scan line from 6 to 4 and overwrite mode puts it back; the end
    // line set here, 7, must outlast both.
    console.set_cursor_scan_lines({6, 7});
    state->insert_mode = 1;
    set_edit_cursor_shape(*state);
    EXPECT_EQ(console.cursor_scan_lines().start, 4);
    EXPECT_EQ(console.cursor_scan_lines().end, 7);
    EXPECT_EQ(console.cursor_view().shape, CursorShape::block);
    state->insert_mode = 0;
    set_edit_cursor_shape(*state);
    EXPECT_EQ(console.cursor_scan_lines().start, 6);
    EXPECT_EQ(console.cursor_view().shape, CursorShape::underline);
    EXPECT_TRUE(console.cursor_view().visible);
}

TEST_F(EditorDisplay, EscAfterInsLeavesTheOverwriteShape) {
    console.set_cursor_scan_lines({0x26, 7});  // hidden as the caller may leave it
    CursorShape during = CursorShape::underline;
    // Takes the shape as Esc is read, while insert mode is still on. The variable starts as an
    // underline, so the test also fails if the hook is not reached.
    platform.on_key = [&](KeyCode k) {
        if (k == key::esc) during = platform.cursor().shape;
    };
    run({key::ins});
    EXPECT_EQ(during, CursorShape::block);
    EXPECT_EQ(console.cursor_view().shape, CursorShape::underline);
    EXPECT_EQ(state->insert_mode, 0);
}

}  // namespace
