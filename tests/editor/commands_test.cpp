// Cursor and deletion commands, each a table of starting points and results.
#include "editor/commands.h"

#include "support/editor_fixture.h"

namespace {

// One table row: the cursor's start, the keys pressed in order, and where the cursor must end.
// Lines are lines of the grid, not rows of the window.
struct Move {
    const char* name;
    std::vector<KeyCode> keys;
    int line, col;        // start
    int to_line, to_col;  // end
};

struct EditorCommands : EditorTest {
    void check_moves(const std::vector<Move>& moves) {
        // Some rows change the text (a tab in insert mode, for one), so the grid is put back
        // before each row and the rows do not depend on their order.
        const EditorGrid start = grid;
        for (const Move& m : moves) {
            grid = start;
            fresh_state();
            at(m.line, m.col);
            for (KeyCode k : m.keys) platform.push_key(k);
            run({});
            EXPECT_EQ(cursor_line(), m.to_line) << m.name;
            EXPECT_EQ(cursor_col(), m.to_col) << m.name;
        }
    }
};

TEST_F(EditorCommands, TabAndShiftTab) {
    grid.put(0, 0, "some text");
    grid.put(5, 0, "more text");
    check_moves({
        {"tab overwrite 5", {key::tab}, 0, 5, 0, 8},
        {"tab overwrite 63", {key::tab}, 0, 63, 0, 64},
        {"tab overwrite 64 is enter", {key::tab}, 0, 64, 1, 0},
        {"tab insert 2", {key::ins, key::tab}, 0, 2, 0, 6},
        {"shift-tab 9", {key::shift_tab}, 0, 9, 0, 8},
        {"shift-tab 8", {key::shift_tab}, 0, 8, 0, 4},
        {"shift-tab 4", {key::shift_tab}, 0, 4, 0, 0},
        {"shift-tab line 5 col 3", {key::shift_tab}, 5, 3, 4, 64},
        {"shift-tab line 0 col 2", {key::shift_tab}, 0, 2, 0, 64},
    });
    grid.put(0, 0, "some text");
    fresh_state();
    at(0, 2);
    // In insert mode tab ignores the stops and puts in four blanks, which is why column 2 goes to
    // 6 in the table above and the text is split after "so" here.
    run({key::ins, key::tab});
    EXPECT_EQ(grid.line(0), "so    me text");
}

TEST_F(EditorCommands, LeftAndWordMoves) {
    grid.put(0, 0, "alpha beta");
    grid.put(1, 0, "first");
    grid.put(3, 2, "gamma");
    check_moves({
        {"left from column 0", {key::left}, 1, 0, 0, 10},
        {"left below an empty line", {key::left}, 3, 0, 2, 0},
        {"left on the first cell", {key::left, key::backspace}, 0, 0, 0, 0},
        {"ctrl-right from alpha", {key::ctrl_right}, 0, 1, 0, 6},
        {"ctrl-right to the next line", {key::ctrl_right}, 0, 7, 1, 0},
        {"ctrl-right stops at text end", {key::ctrl_right}, 3, 3, 3, 7},
        {"ctrl-right at text end", {key::ctrl_right}, 3, 7, 3, 7},
        {"ctrl-left inside beta", {key::ctrl_left}, 0, 8, 0, 6},
        {"ctrl-left from beta", {key::ctrl_left}, 0, 6, 0, 0},
        {"ctrl-left at the grid's start", {key::ctrl_left}, 0, 0, 0, 0},
        {"ctrl-left across lines", {key::ctrl_left}, 3, 2, 1, 0},
        {"ctrl-left over blanks to cell 0", {key::ctrl_left}, 0, 3, 0, 0},
        {"home", {key::home}, 0, 7, 0, 0},
        {"end", {key::end}, 0, 2, 0, 10},
    });
    // Keys that cannot move the cursor, such as ctrl-left on the first cell, are ignored without a
    // sound.
    EXPECT_EQ(platform.bells(), 0);
}

TEST_F(EditorCommands, PageAndTextEndMoves) {
    grid.put(20, 5, "x");
    check_moves({
        {"ctrl-end", {key::ctrl_end}, 0, 0, 20, 6},
        {"pgdn from the last page", {key::pgdn}, 29, 4, 17, 4},
        {"pgdn from the top", {key::pgdn}, 0, 4, 13, 4},
        {"pgup from the top", {key::pgup}, 2, 4, 0, 4},
        {"ctrl-pgdn", {key::ctrl_pgdn}, 0, 4, 12, 4},
        {"ctrl-pgup", {key::ctrl_pgdn, key::ctrl_pgup}, 3, 4, 0, 4},
        {"ctrl-home", {key::ctrl_home}, 25, 4, 0, 0},
    });
    at(0, 0);
    run({key::ctrl_end});
    EXPECT_EQ(state->top_line, 13);
    EXPECT_EQ(state->cursor_row, 7);
    struct Case {
        int text_end_line;
        int top_line;
    };
    for (const Case c : {Case{28, 17}, Case{-1, 0}}) {
        grid = EditorGrid{};
        if (c.text_end_line >= 0) grid.put(c.text_end_line, 0, "y");
        fresh_state();
        run({key::ctrl_end});
        EXPECT_EQ(state->top_line, c.top_line);
        if (c.text_end_line < 0) {
            EXPECT_EQ(state->cursor_offset(), 0);
        }
    }
    // With the last cell filled, the place behind the text lies outside the grid, so the cursor
    // stays on the last cell itself.
    grid.put(29, 67, "z");
    fresh_state();
    run({key::ctrl_end});
    EXPECT_EQ(cursor_line(), 29);
    EXPECT_EQ(cursor_col(), 67);
}

TEST_F(EditorCommands, F3DeletesTheRestOfTheWord) {
    struct Case {
        const char* name;
        int col;
        const char* after;
    };
    // The deletion runs from the cursor through the blank behind the word: at column 2 "pha " goes
    // and "albeta" is left. On the blank just that blank goes, and behind the text nothing does.
    const Case cases[] = {{"on alpha", 0, "beta"},
                          {"inside alpha", 2, "albeta"},
                          {"on the blank", 5, "alphabeta"},
                          {"after the text", 20, "alpha beta"}};
    for (const Case& c : cases) {
        grid = EditorGrid{};
        grid.put(0, 0, "alpha beta");
        grid.put(1, 0, "below");
        platform.set_scroll_lock(true);
        fresh_state();
        at(0, c.col);
        run({key::f3});
        EXPECT_EQ(grid.line(0), c.after) << c.name;
        EXPECT_EQ(grid.line(1), "below") << c.name;
    }
    // The same deletion with the refill on: "below" moves up behind "beta", which makes 10
    // characters and leaves the text end at 10.
    platform.set_scroll_lock(false);
    grid = EditorGrid{};
    grid.put(0, 0, "alpha beta");
    grid.put(1, 0, "below");
    fresh_state();
    run({key::f3});
    EXPECT_EQ(grid.line(0), "beta below");
    EXPECT_EQ(state->text_end, 10);
}

TEST_F(EditorCommands, F4DeletesLinesOfTheText) {
    for (int l = 0; l < 5; ++l) grid.put(l, 0, "line " + std::to_string(l));
    at(3, 2);
    run({key::f4});
    EXPECT_EQ(grid.line(3), "line 4");
    EXPECT_EQ(grid.line(4), "");
    // The text ended at 4 * 68 + 6 = 278; with one line gone it ends at 3 * 68 + 6 = 210.
    EXPECT_EQ(state->text_end, 4 * editor_width - editor_width + 6);
    EXPECT_EQ(cursor_line(), 3);
    EXPECT_EQ(shown_row(3).substr(0, 6), "line 4");
    const EditorGrid before = grid;
    fresh_state();
    at(10, 0);
    run({key::f4});
    EXPECT_EQ(grid.storage, before.storage);
    grid = EditorGrid{};
    grid.put(0, 0, "only");
    fresh_state();
    run({key::f4, key::ctrl_end});
    EXPECT_EQ(state->text_end, 0);
    EXPECT_EQ(state->cursor_offset(), 0);
}

TEST_F(EditorCommands, ViewModeOnlyMovesTheBand) {
    for (int l = 0; l < editor_lines; ++l) grid.put(l, 0, "line " + std::to_string(l));
    const EditorGrid before = grid;
    fresh_state(view_mode);
    std::vector<int> tops;
    // The hook runs when a key is read, before the key acts, so each entry shows the result of the
    // keys before it. The 14 keys give 15 entries, since run ends the session with Esc.
    platform.on_key = [&](KeyCode) { tops.push_back(state->top_line); };
    run({'a', key::enter, key::del, key::ins, key::f1, key::f2, key::f10, key::backspace, key::down,
         key::pgdn, key::pgdn, key::up, key::pgup, key::ctrl_home});
    EXPECT_EQ(grid.storage, before.storage);
    EXPECT_EQ(platform.bells() + platform.beeps(), 0);
    EXPECT_EQ(platform.keys_left(), 0u);
    // Down moves the band by one line and pgdn by 13: 1, then 14, then 17 instead of 27, the
    // highest top line. Up gives 16, pgup 3 and ctrl-home 0. The editing keys before them leave it
    // at 0.
    const std::vector<int> expected{0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 14, 17, 16, 3, 0};
    EXPECT_EQ(tops, expected);
    EXPECT_EQ(shown_row(0).substr(0, 6), "line 0");
    // Esc returns at once, before any further key.
    platform.push_keys({key::esc, 'x'});
    fresh_state(view_mode);
    run_editor(*state);
    EXPECT_EQ(platform.keys_left(), 1u);
}

}  // namespace
