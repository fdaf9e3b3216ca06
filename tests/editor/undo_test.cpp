// Alt-Backspace: every change of write mode taken back to the text before it, the cursor
// where the change was; and F5's quotation of a Reply's answered text.
#include <random>
#include <vector>

#include "editor/quote.h"
#include "support/editor_fixture.h"

namespace {

// Checks that Alt-Backspace takes back the editor's changes and that F5 inserts the answered text
// as a quotation. run_keys() feeds a script and a closing Esc to one run_editor() call. The record
// of changes lasts for that call, so a change and its Alt-Backspace must be in the same script.
// The grid and the state outlive the call, so a test can look at them or run again on the same
// text. A table covers the changes singly and a seeded random test mixes them, while
// quoted_lines() is tested without the editor.
struct UndoCase {
    const char* name;
    int line, col;
    bool insert;
    std::vector<KeyCode> change;
};

// The blank line shows that F5 leaves blank lines unmarked. Three lines are also one more than the
// two blank lines left in the test of a nearly full grid.
const std::vector<std::string> answered_text = {"First line of the answer.", "", "Second."};

struct UndoTest : EditorTest {
    void text() {
        grid.put(0, 0, "The first paragraph has a few words");
        grid.put(1, 0, "and a second line.");
        grid.put(3, 0, "Another paragraph, short.");
        grid.put(4, 0, std::string(67, 'w'));
    }
    // The keys are queued before the editor starts. The Esc at the end makes run_editor() return.
    void run_keys(const std::vector<KeyCode>& keys) {
        for (KeyCode k : keys) platform.push_key(k);
        platform.push_key(key::esc);
        run_editor(*state);
    }
};

TEST_F(UndoTest, EachChangeIsTakenBackToTheTextBeforeIt) {
    const UndoCase cases[] = {
        {"a run of typed characters", 1, 18, false, {'a', 'b', 'c', ' ', 'd'}},
        {"typing in insert mode", 0, 4, true, {'x', 'y'}},
        {"typing that wraps a word", 0, 35, false, std::vector<KeyCode>(40, 'q')},
        {"a tab's blanks in insert mode", 0, 0, true, {key::tab}},
        {"a deleted character", 0, 3, false, {key::del}},
        {"backspace", 1, 3, false, {key::backspace}},
        {"backspace joining lines", 1, 0, false, {key::backspace}},
        {"a deleted word", 0, 4, false, {key::f3}},
        {"a deleted line", 1, 0, false, {key::f4}},
        {"a split", 0, 9, true, {key::enter}},
        {"a reformat", 0, 0, false, {key::f2}},
        {"the clear", 2, 0, false, {key::f10, 'Y'}},
        {"the quote", 1, 5, false, {key::f5}},
    };
    for (const UndoCase& c : cases) {
        SCOPED_TRACE(c.name);
        grid = EditorGrid{};
        text();
        const EditorGrid before = grid;
        fresh_state();
        state->quote_source = answered_text;
        at(c.line, c.col);
        state->insert_mode = c.insert;
        std::vector<KeyCode> keys = c.change;
        // One Alt-Backspace must do for each case, however many keys its change took.
        keys.push_back(key::alt_backspace);
        const int bells = platform.bells();
        run_keys(keys);
        // The raw cells are compared, so the blanks that grid.line() drops count too. Vectors
        // compare by content, where the bare cells would compare by address.
        EXPECT_EQ(std::vector<std::uint8_t>(grid.cells, grid.cells + editor_cells),
                  std::vector<std::uint8_t>(before.cells, before.cells + editor_cells));
        EXPECT_EQ(cursor_line(), c.line);
        EXPECT_EQ(cursor_col(), c.col);
        EXPECT_EQ(platform.bells(), bells) << "a change was there to take back";
        // The screen shows the text put back.
        EXPECT_EQ(shown_row(0).substr(0, 35), "The first paragraph has a few words");
    }
}

TEST_F(UndoTest, ChangesGoBackOneAtATimeThenTheBell) {
    grid.put(0, 0, "one two");
    at(0, 7);
    // The typing gives "one two th", Left goes to column 9, Del removes the h and F4 the line. One
    // Alt-Backspace brings back the line as Del left it.
    run_keys({' ', 't', 'h', key::left, key::del, key::f4, key::alt_backspace});
    EXPECT_EQ(grid.line(0), "one two t");
    EXPECT_EQ(cursor_col(), 9) << "where F4 was";
    // This run starts from the "one two t" left by the last one. Typing over it in overwrite mode
    // gives "one two th" again.
    at(0, 7);
    run_keys({' ', 't', 'h', key::left, key::del, key::f4, key::alt_backspace, key::alt_backspace});
    EXPECT_EQ(grid.line(0), "one two th") << "the Del taken back";
    EXPECT_EQ(cursor_col(), 9);
    EXPECT_EQ(platform.bells(), 0);
    run_keys({key::alt_backspace, key::alt_backspace});
    EXPECT_EQ(grid.line(0), "one two th") << "a new call of the editor keeps nothing";
    EXPECT_EQ(platform.bells(), 2);
    at(0, 12);
    // Column 12 lies beyond the text's end. The first Alt-Backspace takes both letters away, the
    // second finds nothing and rings the third bell.
    run_keys({'x', 'y', key::alt_backspace, key::alt_backspace});
    EXPECT_EQ(grid.line(0), "one two th") << "the run of typed characters goes at once";
    EXPECT_EQ(cursor_col(), 12);
    EXPECT_EQ(platform.bells(), 3);
}

TEST_F(UndoTest, NothingToTakeBackRingsTheBellAndViewModeIgnoresIt) {
    grid.put(0, 0, "text");
    // Moving the cursor is not a change, so there is nothing to take back.
    run_keys({key::right, key::alt_backspace});
    EXPECT_EQ(platform.bells(), 1);
    fresh_state(view_mode);
    run_keys({key::alt_backspace});
    EXPECT_EQ(platform.bells(), 1);
    EXPECT_EQ(grid.line(0), "text");
}

// Any sequence of keys followed by as many Alt-Backspaces gives the starting grid back.
TEST_F(UndoTest, AsManyUndosAsKeysGiveBackTheStartingGrid) {
    // The fixed seed repeats the same rounds, so a failing round can be run again.
    std::mt19937 rng{20261225};
    const auto pick = [&](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(rng);
    };
    // Esc must stay out of this list: it would end the editor before the Alt-Backspaces are read.
    // F10 is not here either; the clear has its own case above.
    const KeyCode keys[] = {key::del,       key::backspace,  key::enter,     key::tab,  key::f2,
                            key::f3,        key::f4,         key::f5,        key::ins,  key::left,
                            key::right,     key::up,         key::down,      key::home, key::end,
                            key::ctrl_left, key::ctrl_right, key::shift_tab, key::pgdn};
    for (int round = 0; round < 300; ++round) {
        grid = EditorGrid{};
        // About a third of the lines stay blank and so part paragraphs. The others hold up to 66
        // characters, blanks among them.
        for (int l = 0; l < editor_lines; ++l)
            if (pick(0, 2) != 0)
                for (int x = 0, end = pick(0, 66); x < end; ++x)
                    grid.cells[l * editor_width + x] = pick(0, 5) ? 'a' + pick(0, 25) : ' ';
        const EditorGrid before = grid;
        fresh_state();
        state->quote_source = answered_text;
        at(pick(0, editor_lines - 1), pick(0, editor_width - 1));
        std::vector<KeyCode> script;
        const int count = pick(1, 40);
        for (int i = 0; i < count; ++i)
            script.push_back(pick(0, 2) ? static_cast<KeyCode>(pick(0, 3) ? 'a' + pick(0, 25) : ' ')
                                        : keys[pick(0, std::size(keys) - 1)]);
        // A key makes at most one change, so as many Alt-Backspaces as keys are enough. A run of
        // typing goes back at once, and those left over find nothing to undo. The count is taken
        // before the script grows.
        script.insert(script.end(), script.size(), key::alt_backspace);
        run_keys(script);
        ASSERT_EQ(std::vector<std::uint8_t>(grid.cells, grid.cells + editor_cells),
                  std::vector<std::uint8_t>(before.cells, before.cells + editor_cells))
            << "round " << round;
    }
}

TEST(QuotedLines, EachNonBlankLineQuotedAndWrappedToTheUsableWidth) {
    // With the mark, "word" and the x's would need 2 + 5 + 61 = 68 columns, one more than 67. The
    // x's with their mark take 63, and " tail" would make 68 again, so both blanks become breaks.
    const std::string long_line = "word " + std::string(61, 'x') + " tail end";
    // Blank lines get no mark; they are kept at the start and in the middle but dropped at the
    // end. Indentation stays behind the mark. The 68 y's have no blank to break at, so they are
    // cut after 65.
    const struct {
        std::vector<std::string> text;
        std::vector<std::string> quoted;
    } cases[] = {
        {{"Hello there.   ", "", "  indented"}, {"> Hello there.", "", ">   indented"}},
        {{"a", "", "", "   "}, {"> a"}},
        {{"", "b"}, {"", "> b"}},
        {{long_line}, {"> word", "> " + std::string(61, 'x'), "> tail end"}},
        {{std::string(68, 'y')}, {"> " + std::string(65, 'y'), "> yyy"}},
        {{}, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(quoted_lines(c.text, 67), c.quoted) << c.text.size();
}

TEST_F(UndoTest, QuoteGoesAtTheCursorsLineAsFarAsTheGridHasRoom) {
    grid.put(0, 0, "Before.");
    grid.put(1, 0, "After.");
    state->quote_source = answered_text;
    at(1, 3);
    run_keys({key::f5});
    EXPECT_EQ(grid.line(0), "Before.");
    EXPECT_EQ(grid.line(1), "> First line of the answer.");
    EXPECT_EQ(grid.line(2), "");
    EXPECT_EQ(grid.line(3), "> Second.");
    EXPECT_EQ(grid.line(4), "After.");
    EXPECT_EQ(cursor_line(), 4);
    EXPECT_EQ(cursor_col(), 0);
    EXPECT_EQ(platform.bells(), 0);

    // Two blank lines left at the grid's end: two lines of the quotation, the rest left out.
    grid = EditorGrid{};
    for (int l = 0; l < editor_lines - 2; ++l) grid.put(l, 0, "text " + std::to_string(l));
    fresh_state();
    state->quote_source = answered_text;
    at(5, 0);
    run_keys({key::f5});
    EXPECT_EQ(grid.line(5), "> First line of the answer.");
    EXPECT_EQ(grid.line(6), "");
    EXPECT_EQ(grid.line(7), "text 5");
    EXPECT_EQ(grid.line(editor_lines - 1), "text 27");
    EXPECT_EQ(platform.bells(), 0);
    run_keys({key::f5});  // no room now
    EXPECT_EQ(platform.bells(), 1);
    EXPECT_EQ(grid.line(editor_lines - 1), "text 27");
}

TEST_F(UndoTest, QuoteWithNothingToQuoteIsIgnoredWithoutASound) {
    grid.put(0, 0, "text");
    // No quote_source is set here. That stays silent, whereas a lack of room rings the bell.
    run_keys({key::f5});
    EXPECT_EQ(grid.line(0), "text");
    EXPECT_EQ(grid.line(1), "");
    EXPECT_EQ(platform.bells(), 0);
}

}  // namespace
