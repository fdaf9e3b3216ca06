// Line split, automatic reformat and the paragraph refill.
#include "editor/reformat.h"

#include "support/editor_fixture.h"

namespace {

// Checks how text flows between lines when a line is split, joined or shortened, and when F2 or
// auto_reformat() refills a paragraph. A test puts lines into the grid, places the cursor, runs
// keys through the editor and compares the grid afterwards. The grid has 30 lines of 68 columns, 0
// to 67, and a refill sets words in columns 0 to 66. Scroll Lock turns the automatic refill off,
// so tests of a bare split set it. Tests with several cases renew the grid and the state for each
// one.
struct EditorReformat : EditorTest {
    void put_lines(std::initializer_list<const char*> lines, int first = 0) {
        int l = first;
        for (const char* text : lines) grid.put(l++, 0, text);
    }
    // grid.line() gives a line without its trailing blanks, so "" stands for a blank line. A "" at
    // the end of a list proves that the text below moved up and left nothing behind.
    void expect_lines(std::initializer_list<const char*> lines, int first = 0) {
        int l = first;
        for (const char* text : lines) {
            EXPECT_EQ(grid.line(l), text) << "line " << l;
            ++l;
        }
    }
};

TEST_F(EditorReformat, EnterSplitsAndPullsTheParagraphUp) {
    put_lines({"hello world this is", "a test of enter", "", "next para"});
    at(0, 6);
    run({key::ins, key::enter});
    expect_lines({"hello", "world this is a test of enter", "", "next para", ""});
    EXPECT_EQ(state->text_end, 213);
    EXPECT_EQ(cursor_line(), 1);
    EXPECT_EQ(cursor_col(), 0);
    EXPECT_EQ(shown_row(1).substr(0, 29), "world this is a test of enter");
}

TEST_F(EditorReformat, EnterWithScrollLockOnOnlySplits) {
    platform.set_scroll_lock(true);
    put_lines({"hello world this is", "a test of enter", "", "next para"});
    at(0, 6);
    run({key::ins, key::enter});
    expect_lines({"hello", "world this is", "a test of enter", "", "next para"});
}

TEST_F(EditorReformat, EnterAtTheEndOfALineOpensAnEmptyLine) {
    put_lines({"first line", "second line"});
    at(0, 10);
    run({key::ins, key::enter});
    // The new blank line separates two paragraphs, so "second line" is not pulled up although
    // Scroll Lock is off.
    expect_lines({"first line", "", "second line"});
    EXPECT_EQ(cursor_line(), 1);
    EXPECT_EQ(cursor_col(), 0);
}

TEST_F(EditorReformat, EnterInOverwriteModeOnlyMoves) {
    put_lines({"hello world"});
    at(0, 6);
    run({key::enter});
    expect_lines({"hello world", ""});
    EXPECT_EQ(cursor_line(), 1);
    EXPECT_EQ(cursor_col(), 0);
}

// A split would push the grid's last line off the grid: refused while that line holds text.
// On the last line itself no line follows: Enter is refused as the text being full.
TEST_F(EditorReformat, EnterNearTheGridsEnd) {
    struct Case {
        int line;
        bool last_line_text;
        int bells;
        int cursor_line;
        bool moved;  // whether text moved down
    };
    const Case cases[] = {{27, true, 1, 27, false},
                          {5, true, 1, 5, false},
                          {27, false, 0, 28, true},
                          {28, true, 0, 29, false},
                          {29, true, 1, 29, false}};
    // No blank line parts these lines, so a refill would run them together and hide what the split
    // alone moved.
    platform.set_scroll_lock(true);
    for (const Case& c : cases) {
        grid = EditorGrid{};
        for (int l = 0; l < editor_lines - 1; ++l) grid.put(l, 0, "line " + std::to_string(l));
        if (c.last_line_text) grid.put(29, 0, "line 29");
        const EditorGrid before = grid;
        fresh_state();
        at(c.line, 2);
        // The platform's bell count runs on through the cases, so the difference is compared.
        const int bells = platform.bells();
        run({key::ins, key::enter});
        EXPECT_EQ(platform.bells() - bells, c.bells) << c.line;
        EXPECT_EQ(cursor_line(), c.cursor_line) << c.line;
        EXPECT_EQ(grid.storage != before.storage, c.moved) << c.line;
        if (c.moved) {
            EXPECT_EQ(grid.line(c.line), "li");
            EXPECT_EQ(grid.line(c.line + 1), "ne " + std::to_string(c.line));
            EXPECT_EQ(grid.line(29), "line 28");
        }
    }
}

TEST_F(EditorReformat, BackspaceAtColumnZeroJoinsTheLines) {
    put_lines({"hello", "world", "", "after"});
    at(1, 0);
    run({key::backspace});
    expect_lines({"hello world", "", "after", ""});
    EXPECT_EQ(cursor_line(), 0);
    // The join puts a blank between the words, and the cursor stands on it, just after "hello".
    EXPECT_EQ(cursor_col(), 5);
}

TEST_F(EditorReformat, DelRefillsTheParagraphUnlessScrollLockIsOn) {
    for (const bool lock : {false, true}) {
        grid = EditorGrid{};
        put_lines({"aaaa bbbb cccc", "dd eeee", "ffff", "", "next para"});
        platform.set_scroll_lock(lock);
        fresh_state();
        at(0, 2);
        run({key::del});
        if (lock) {
            expect_lines({"aaa bbbb cccc", "dd eeee", "ffff", "", "next para"});
        } else {
            expect_lines({"aaa bbbb cccc dd eeee ffff", "", "next para", "", ""});
            EXPECT_EQ(state->text_end, 2 * editor_width + 9);
        }
    }
}

TEST_F(EditorReformat, DeletingInATwoLetterWordKeepsTheWordsApart) {
    put_lines({"ab cd", "next"});
    at(0, 0);
    run({key::del});
    expect_lines({"b cd next", ""});
}

TEST_F(EditorReformat, F2Cases) {
    struct Case {
        const char* name;
        std::vector<std::string> before;
        int line;
        std::vector<std::string> after;
    };
    const Case cases[] = {
        {"from a middle line",
         {"one two", "three   four", "five", "", "six"},
         1,
         {"one two", "three four five", "", "six", ""}},
        {"on an empty line", {"one", "", "two   three"}, 1, {"one", "", "two   three"}},
        {"with leading blanks", {"   indented  text", "more"}, 0, {"indented text more", ""}},
        {"joining short lines", {"a", "b", "c", "", "d"}, 0, {"a b c", "", "d", ""}},
    };
    for (const Case& c : cases) {
        grid = EditorGrid{};
        for (std::size_t l = 0; l < c.before.size(); ++l)
            grid.put(static_cast<int>(l), 0, c.before[l]);
        fresh_state();
        at(c.line, 3);
        run({key::f2});
        for (std::size_t l = 0; l < c.after.size(); ++l)
            EXPECT_EQ(grid.line(static_cast<int>(l)), c.after[l]) << c.name << " line " << l;
        // The column stays at 3 even where the text under it has shifted.
        EXPECT_EQ(cursor_col(), 3) << c.name;
    }
}

TEST_F(EditorReformat, F2StopsBeforeTheGridsLastLine) {
    for (int l = 20; l < editor_lines; ++l)
        grid.put(l, 0, std::string("w").append(std::to_string(l)));
    at(20, 0);
    run({key::f2});
    // The nine words take 35 columns, so "w29" would have fitted. It stays apart because the
    // refill does not take in the grid's last line, which only moves up.
    EXPECT_EQ(grid.line(20), "w20 w21 w22 w23 w24 w25 w26 w27 w28");
    EXPECT_EQ(grid.line(21), "w29");
    EXPECT_EQ(grid.line(22), "");
}

TEST_F(EditorReformat, AutoReformatComparesTrailingBlanksWithTheFirstWord) {
    // "fiver" has 5 letters: 5 trailing blanks are not more than that and nothing runs, 6 are and
    // the refill starts.
    for (const int trailing : {5, 6}) {
        grid = EditorGrid{};
        const int length = editor_width - trailing;
        grid.put(0, 0, std::string(30, 'a') + " " + std::string(length - 31, 'b'));
        // The double blank shows whether the refill ran, since a refill leaves one blank between
        // words.
        grid.put(1, 0, "fiver  next");
        fresh_state();
        auto_reformat(*state, 0, 0);
        // The refill runs with 6 but leaves the word below: it would end in column 67.
        EXPECT_EQ(grid.line(0).size(), static_cast<std::size_t>(length)) << trailing;
        EXPECT_EQ(grid.line(1), trailing == 6 ? "fiver next" : "fiver  next") << trailing;
    }
}

// A loaded line of 68 characters: the refill keeps every character within the paragraph.
TEST_F(EditorReformat, LoadedFullLinesAreRefilledWithoutLoss) {
    grid.put(0, 0, std::string(68, 'p'));
    grid.put(1, 0, "q r");
    at(0, 0);
    run({key::f2});
    // With no blank between the lines the last p and the q are one word of the text.
    EXPECT_EQ(grid.line(0), std::string(67, 'p'));
    EXPECT_EQ(grid.line(1), "pq r");
    // No room in the paragraph for the broken word: the paragraph stays as it was.
    grid = EditorGrid{};
    grid.put(0, 0, std::string(68, 'p'));
    fresh_state();
    run({key::f2});
    EXPECT_EQ(grid.line(0), std::string(68, 'p'));
    EXPECT_EQ(grid.line(1), "");
}

}  // namespace
