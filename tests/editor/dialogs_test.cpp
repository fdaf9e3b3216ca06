// The erase confirmation and the editor help window.
#include "editor/editor_dialogs.h"
#include "support/editor_fixture.h"

namespace {

using EditorDialogs = EditorTest;

TEST_F(EditorDialogs, EraseAsksFirst) {
    struct Case {
        KeyCode answer;
        bool erased;
    };
    for (const Case c : {Case{'N', false}, Case{key::esc, false}, Case{'y', true}}) {
        grid = EditorGrid{};
        grid.put(0, 0, "keep me");
        grid.put(20, 3, "and me");
        fresh_state();
        at(20, 5);
        std::string asked;
        // The hook sees the screen as 'q' is read, while the question still stands there.
        platform.on_key = [&](KeyCode k) {
            if (k == 'q') asked = row(12, 29, 21) + "|" + row(13, 29, 21);
        };
        // Neither 'q' nor enter answers the question. Had one of them counted as a no, the text
        // would survive the 'y' that follows.
        run({key::f10, 'q', key::enter, c.answer});
        platform.on_key = nullptr;
        EXPECT_EQ(asked, " Erase text window...| Are you sure? (Y/N) ");
        EXPECT_EQ(grid.line(0), c.erased ? "" : "keep me");
        EXPECT_EQ(platform.keys_left(), 0u);
        EXPECT_EQ(platform.bells() + platform.beeps(), 0);
        if (c.erased) {
            for (int r = 0; r < 13; ++r) EXPECT_EQ(shown_row(r), std::string(editor_width, ' '));
            EXPECT_EQ(state->text_end, 0);
            EXPECT_EQ(state->cursor_offset(), 0);
            EXPECT_EQ(platform.cursor().column, 6);
            EXPECT_EQ(platform.cursor().row, 7);
        } else {
            EXPECT_EQ(shown_row(3).substr(0, 9), "   and me");
            EXPECT_EQ(shown_row(4), std::string(editor_width, ' '));  // the question is gone
        }
    }
}

TEST_F(EditorDialogs, HelpShowsTwelveLinesAndPutsTheTextAreaBack) {
    grid.put(0, 0, "some text under the help");
    grid.put(12, 60, "corner");
    run({});
    // The screen after a session without help, on the same grid. The session with help must leave
    // every cell equal to it, and an 'x' typed into the text instead of closing the window would
    // show up as a difference.
    const ScreenCells before = console.cells();
    std::vector<std::string> shown;
    platform.on_key = [&](KeyCode k) {
        if (k != 'x') return;
        // Screen rows 8 to 19 hold the twelve help lines and row 20 the prompt, thirteen strings
        // in all. They are read as 'x' arrives, before it closes the window.
        for (int r = 8; r <= 19; ++r) shown.push_back(row(r, 5, 71));
        shown.push_back(row(20, 27, 25));
    };
    fresh_state();
    run({key::f1, 'x'});
    ASSERT_EQ(shown.size(), 13u);
    EXPECT_EQ(shown[0].substr(0, 30), " Use these keys while editing:");
    EXPECT_EQ(shown[1], std::string(71, ' '));
    // True if the line begins with text and has nothing but blanks behind it, so stray characters
    // at the end of a help line fail as well.
    const auto starts = [](const std::string& shown_line, const std::string& text) {
        return shown_line.substr(0, text.size()) == text &&
               shown_line.find_first_not_of(' ', text.size()) == std::string::npos;
    };
    EXPECT_TRUE(
        starts(shown[2], " Home      - Beginning of line    Ctl-Right   - Move forward 1 word"));
    EXPECT_TRUE(
        starts(shown[10], " F10       - Clear all text       Scroll Lock - Disable auto reformat"));
    EXPECT_TRUE(starts(shown[11], "                                  Esc         - Exit"));
    EXPECT_EQ(shown[12], "Press any key to continue");
    EXPECT_EQ(console.cells(), before);
    EXPECT_EQ(platform.keys_left(), 0u);
}

}  // namespace
