// Typing, the word wrap at the last column and the refusals of typing.
#include "editor/commands.h"
#include "screen/services.h"
#include "support/editor_fixture.h"

namespace {

using EditorTyping = EditorTest;

TEST_F(EditorTyping, TypedCharactersRaiseTextEnd) {
    run_text("abc");
    EXPECT_EQ(cursor_col(), 3);
    EXPECT_EQ(state->text_end, 3);
    EXPECT_EQ(shown_row(0).substr(0, 4), "abc ");
    fresh_state();
    at(0, 3);
    run_text(" ");
    EXPECT_EQ(state->text_end, 4);
}

TEST_F(EditorTyping, LongSentenceWrapsAtBlanksInBothModes) {
    std::string sentence;
    for (int i = 0; sentence.size() < 600; ++i)
        sentence += std::string("word") + std::to_string(i * 37 % 1000) + (i % 3 ? " " : "ab ");
    for (const bool insert : {false, true}) {
        grid = EditorGrid{};
        fresh_state();
        state->insert_mode = insert;
        int last_line = 0;
        bool cursor_follows = true;
        std::size_t typed = 0;
        platform.on_key = [&](KeyCode) {
            last_line = cursor_line();
            // The cursor stands just after the character typed last.
            if (typed > 0 && grid.cells[state->cursor_offset() - 1] != sentence[typed - 1])
                cursor_follows = false;
            ++typed;
        };
        run_text(sentence);
        platform.on_key = nullptr;
        EXPECT_TRUE(cursor_follows) << insert;
        std::string joined;
        for (int l = 0; l <= last_line; ++l) {
            EXPECT_EQ(grid.cells[l * editor_width + 67], ' ') << l;
            joined += grid.line(l) + (l < last_line ? " " : "");
        }
        EXPECT_EQ(joined + " ", sentence) << insert;
        EXPECT_GT(last_line, 7);
    }
}

TEST_F(EditorTyping, InsertInsideALinePushesItsLastWordOverWithScrollLockOn) {
    platform.set_scroll_lock(true);
    std::string line0 = "abcdefghij";
    while (line0.size() < 60) line0 += " word";
    line0 += " tail66";  // ends in column 66
    ASSERT_EQ(line0.size(), 67u);
    grid.put(0, 0, line0);
    grid.put(1, 0, "one  two");
    at(0, 5);
    run({key::ins, 'X'});
    EXPECT_EQ(grid.line(0), "abcdeXfghij" + line0.substr(10, 50));
    EXPECT_EQ(grid.line(1), "tail66");
    EXPECT_EQ(grid.line(2), "one  two");
    EXPECT_EQ(cursor_line(), 0);
    EXPECT_EQ(cursor_col(), 6);
}

TEST_F(EditorTyping, RefusalsRingTheBellAndChangeNothing) {
    struct Case {
        const char* name;
        int insert;
        int col;
        const char* last_line;  // line 29's text
        int bells;
        const char* after;
    };
    const std::string full66(67, 'f');  // columns 0 to 66
    const Case cases[] = {
        {"last cell, overwrite", 0, 67, "", 1, ""},
        {"last cell, insert", 1, 67, "", 1, ""},
        {"full last line, insert", 1, 3, full66.c_str(), 1, full66.c_str()},
        {"overwrite column 66", 0, 66, "", 0, nullptr},
    };
    for (const Case& c : cases) {
        grid = EditorGrid{};
        grid.put(29, 0, c.last_line);
        fresh_state();
        state->insert_mode = c.insert;
        at(29, c.col);
        const int bells = platform.bells();
        run({'Z'});
        EXPECT_EQ(platform.bells() - bells, c.bells) << c.name;
        if (c.after) {
            EXPECT_EQ(grid.line(29), c.after) << c.name;
            EXPECT_EQ(cursor_col(), c.col) << c.name;
        } else {
            EXPECT_EQ(grid.cells[29 * editor_width + 66], 'Z');
            EXPECT_EQ(grid.cells[29 * editor_width + 67], ' ');
        }
    }
    EXPECT_EQ(platform.beeps(), 0);
}

// While the grid's last line holds text no word can go down, and a character that would
// reach the last column is refused instead of being wrapped.
TEST_F(EditorTyping, NoRoomForTheWrapRefusesTheCharacter) {
    struct Case {
        int line;
        const char* last_line;
        int insert;
        int col;
    };
    const std::string long_line = std::string(60, 'a') + " bbbbbb";  // to column 66
    const Case cases[] = {
        {28, "kept", 0, 67}, {28, "kept", 1, 10}, {5, "kept", 0, 67}, {5, "kept", 1, 10}};
    for (const Case& c : cases) {
        grid = EditorGrid{};
        grid.put(c.line, 0, long_line);
        grid.put(29, 0, c.last_line);
        const EditorGrid before = grid;
        fresh_state();
        state->insert_mode = c.insert;
        at(c.line, c.col);
        const int bells = platform.bells();
        run({'Z'});
        EXPECT_EQ(platform.bells() - bells, 1) << c.line << c.insert;
        EXPECT_EQ(grid.storage, before.storage) << c.line << c.insert;
        EXPECT_EQ(cursor_col(), c.col);
    }
}

// On the line before the grid's last no line can be inserted, but the last line is blank:
// the word that reaches the last column goes down into it whole, and typing goes on there.
TEST_F(EditorTyping, AWordReachingTheEndOfTheLineBeforeTheLastGoesWholeIntoTheLast) {
    for (const bool insert : {false, true}) {
        grid = EditorGrid{};
        const std::string start(58, 'a');
        grid.put(28, 0, start);
        fresh_state();
        state->insert_mode = insert;
        at(28, 58);
        run_text(" alpha gamma delta");
        EXPECT_EQ(grid.line(28), start + " alpha") << insert;
        EXPECT_EQ(grid.line(29), "gamma delta") << insert;
        EXPECT_EQ(cursor_line(), 29);
        EXPECT_EQ(cursor_col(), 11);
        EXPECT_EQ(state->text_end, 29 * editor_width + 11);
        EXPECT_EQ(platform.bells(), 0);
    }
}

// Typing or a paste into a full text: one bell and "The text is full" on the status row for
// the whole run of refused keys, the status row put back at the next key that is taken.
TEST_F(EditorTyping, AFullTextSaysSoOnceForARunOfRefusedKeys) {
    show_status(console, "Press F1 for help");
    grid.put(29, 0, std::string(60, 'z'));
    at(29, 60);
    std::string status_while_refused;
    int keys = 0;
    platform.on_key = [&](KeyCode) {
        if (++keys == 300) status_while_refused = row(24, 1, 80);
    };
    std::string paste;
    for (int i = 0; i < 100; ++i) paste += "word\r";
    run_text("pasted " + paste);
    platform.on_key = nullptr;
    EXPECT_EQ(platform.bells(), 1);
    EXPECT_NE(status_while_refused.find("The text is full"), std::string::npos)
        << status_while_refused;
    EXPECT_NE(row(24, 1, 80).find("Press F1 for help"), std::string::npos) << "put back on leaving";
    EXPECT_EQ(grid.line(29), std::string(60, 'z') + "pasted");
    // After a key that is taken, the next refusal says so again.
    fresh_state();
    at(29, 67);
    run({'x', 'x', key::left, key::right, 'x'});
    EXPECT_EQ(platform.bells(), 3);
    EXPECT_NE(row(24, 1, 80).find("Press F1 for help"), std::string::npos);
}

TEST_F(EditorTyping, AWordFillingTheWholeLineIsBrokenBeforeTheLastColumn) {
    run_text(std::string(150, 'x'));
    EXPECT_EQ(grid.line(0), std::string(67, 'x'));
    EXPECT_EQ(grid.line(1), std::string(67, 'x'));
    EXPECT_EQ(grid.line(2), std::string(16, 'x'));
    EXPECT_EQ(cursor_line(), 2);
    EXPECT_EQ(cursor_col(), 16);
}

TEST_F(EditorTyping, InsertingIntoALoadedFullLineIsRefused) {
    const std::string full(68, 'm');
    grid.put(0, 0, full);
    at(0, 10);
    run({key::ins, 'Z'});
    EXPECT_EQ(platform.bells(), 1);
    EXPECT_EQ(grid.line(0), full);
}

TEST_F(EditorTyping, OverwritingALoadedFullLineWrapsItsLastWord) {
    const std::string loaded = std::string(30, 'a') + " " + std::string(37, 'b');
    grid.put(0, 0, loaded);
    at(0, 0);
    run({'Z'});
    EXPECT_EQ(grid.line(0), std::string("Z").append(29, 'a'));
    EXPECT_EQ(grid.line(1), std::string(37, 'b'));
    EXPECT_EQ(cursor_line(), 0);
    EXPECT_EQ(cursor_col(), 1);
}

}  // namespace

namespace {

// Code page 437's letters are typed as their bytes and belong to words: the wrap moves a
// word with é in it whole, and Ctrl-Left stops at its start.
TEST_F(EditorTyping, CodePage437LettersAreTypedAndArePartOfWords) {
    const std::string line = std::string(60, 'a') + " caf\x82";
    run_text(line + "\x81\xA4\xE1\x9C\xAB");
    EXPECT_EQ(grid.line(0), std::string(60, 'a'));
    EXPECT_EQ(grid.line(1), "caf\x82\x81\xA4\xE1\x9C\xAB");
    EXPECT_EQ(platform.bells(), 0);
    run({key::ctrl_left});
    EXPECT_EQ(cursor_line(), 1);
    EXPECT_EQ(cursor_col(), 0);
}

}  // namespace
