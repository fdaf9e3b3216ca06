// Randomised checks, fixed seeds: the refill keeps the words and stays in its paragraph, a
// split keeps every character, typing adds exactly the character typed, and no key takes
// the state out of range or writes outside the grid.
#include <map>
#include <random>

#include "editor/display.h"
#include "editor/reformat.h"
#include "support/editor_fixture.h"

namespace {

using Histogram = std::map<std::uint8_t, int>;

// The non-blank cells of [from, to) in order. Blanks are dropped, so two layouts of the same text
// compare equal wherever their lines break.
std::string characters(const std::uint8_t* cells, int from, int to) {
    std::string text;
    for (int p = from; p < to; ++p)
        if (cells[p] != ' ') text += static_cast<char>(cells[p]);
    return text;
}

// The words of [from, to). The loop runs one step past the range to store a word that reaches its
// end, and tests p < to first so that cells[to] is not read. Line ends do not part words: one that
// fills column 67 would run into a word at column 0 of the next line.
std::vector<std::string> words(const std::uint8_t* cells, int from, int to) {
    std::vector<std::string> found;
    std::string word;
    for (int p = from; p <= to; ++p) {
        if (p < to && cells[p] != ' ') {
            word += static_cast<char>(cells[p]);
        } else if (!word.empty()) {
            found.push_back(word);
            word.clear();
        }
    }
    return found;
}

// Counts the non-blank cells by character. A character that does not occur has no entry, which
// matters when two maps are compared.
Histogram histogram(const std::uint8_t* cells) {
    Histogram h;
    for (int p = 0; p < editor_cells; ++p)
        if (cells[p] != ' ') ++h[cells[p]];
    return h;
}

struct EditorProperty : EditorTest {
    // Google Test makes a new fixture for each test, so each one starts from this seed and draws
    // the same numbers whichever tests ran before it.
    std::mt19937 rng{20240611};
    int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng); }

    // Paragraphs of words that keep the last column blank, or now and then a loaded line
    // of 68 characters.
    bool fill_random_text() {
        grid = EditorGrid{};
        bool loaded = false;
        for (int l = 0; l < editor_lines; ++l) {
            if (pick(0, 5) == 0) continue;  // an empty line between paragraphs
            if (pick(0, 30) == 0) {
                // About one cell in seven stays blank; the last column may be filled, which is
                // what the returned flag warns of.
                for (int x = 0; x < editor_width; ++x)
                    grid.cells[l * editor_width + x] = pick(0, 6) ? 'a' + pick(0, 25) : ' ';
                loaded = true;
                continue;
            }
            int x = pick(0, 3);
            // The end is at most column 67 and words are cut off there, so the last character
            // stands in column 66 or before and words() can tell the lines apart.
            const int end = pick(10, editor_width - 1);
            while (x < end) {
                const int length = std::min(pick(1, 12), end - x);
                for (int i = 0; i < length; ++i)
                    grid.cells[l * editor_width + x + i] = 'a' + pick(0, 25);
                x += length + pick(1, 2);
            }
        }
        return loaded;
    }
};

TEST_F(EditorProperty, RefillKeepsTheWordsAndStaysInTheParagraph) {
    for (int round = 0; round < 3000; ++round) {
        const bool loaded = fill_random_text();
        const EditorGrid before = grid;
        fresh_state();
        state->top_line = pick(0, 17);
        const int row = pick(0, 12);
        // About one round in 21 draws from the whole line, up to 68, which is one past its last
        // column; the region then begins with the next line.
        const int start_col = pick(0, 20) ? pick(0, 30) : pick(0, editor_width);
        const int first = state->top_line + row;
        reformat_paragraph(*state, start_col, row);
        ASSERT_TRUE(grid.guards_intact());
        ASSERT_EQ(state->paragraph_first, 0);
        ASSERT_EQ(state->paragraph_last, 0);
        if (before.line(first).empty()) {
            ASSERT_EQ(grid.storage, before.storage);
            continue;
        }
        int last = first + 1;  // line index after the paragraph
        while (last < editor_lines - 1 && !before.line(last).empty()) ++last;
        if (first == editor_lines - 1) last = editor_lines;
        const int region = first * editor_width + start_col;
        // Nothing before the paragraph, nor before the start column, changes.
        ASSERT_EQ(std::memcmp(grid.cells, before.cells,
                              static_cast<std::size_t>(std::min(region, editor_cells))),
                  0);
        // The lines after it move up unchanged, by the lines the refill freed.
        int removed = -1;
        for (int k = 0; k <= last - first - 1 && removed < 0; ++k) {
            const int kept = (editor_lines - last) * editor_width;
            if (std::memcmp(grid.cells + (last - k) * editor_width,
                            before.cells + last * editor_width,
                            static_cast<std::size_t>(kept)) == 0 &&
                characters(grid.cells, (editor_lines - k) * editor_width, editor_cells).empty())
                removed = k;
        }
        ASSERT_GE(removed, 0) << round;
        const int end_before = last * editor_width;
        const int end_after = (last - removed) * editor_width;
        ASSERT_EQ(characters(grid.cells, region, end_after),
                  characters(before.cells, region, end_before))
            << round;
        // A loaded line can touch the next one without a blank between them, so words and the free
        // last column are checked just for grids without such lines.
        if (!loaded) {
            ASSERT_EQ(words(grid.cells, region, end_after),
                      words(before.cells, region, end_before));
            for (int l = first; l < last - removed; ++l)
                ASSERT_EQ(grid.cells[l * editor_width + editor_width - 1], ' ') << round;
        }
        // Finds the text end from the grid itself, to compare with the value the refill left in
        // the state.
        int text_end = editor_cells;
        while (text_end > 0 && grid.cells[text_end - 1] == ' ') --text_end;
        ASSERT_EQ(state->text_end, text_end);
    }
}

TEST_F(EditorProperty, SplitKeepsEveryCharacterOrRefuses) {
    for (int round = 0; round < 2000; ++round) {
        fill_random_text();
        // The split is tried with and without the automatic refill; the characters must come
        // through either way.
        platform.set_scroll_lock(pick(0, 1));
        const EditorGrid before = grid;
        fresh_state();
        find_text_end(*state);
        at(pick(0, editor_lines - 1), pick(0, editor_width - 1));
        const int line = cursor_line();
        const int bells = platform.bells();
        const bool refused = !split_line(*state);
        ASSERT_TRUE(grid.guards_intact());
        ASSERT_EQ(refused, line + 2 < editor_lines && !before.line(editor_lines - 1).empty());
        if (refused) {
            ASSERT_EQ(grid.storage, before.storage);
            ASSERT_EQ(platform.bells() - bells, 1);
            ASSERT_EQ(cursor_line(), line);
        } else {
            ASSERT_EQ(characters(grid.cells, 0, editor_cells),
                      characters(before.cells, 0, editor_cells));
        }
    }
}

TEST_F(EditorProperty, EveryKeyKeepsTheStateInRange) {
    // Esc is left out because it would end the session early, F1 and F10 because their windows
    // would take the keys that follow.
    const std::vector<KeyCode> commands{
        key::enter, key::del,  key::backspace, key::tab,       key::shift_tab,  key::up,
        key::down,  key::left, key::right,     key::ctrl_left, key::ctrl_right, key::ctrl_end,
        key::home,  key::end,  key::pgup,      key::pgdn,      key::f2,         key::f3,
        key::f4,    key::ins,  key::ctrl_pgup, key::ctrl_pgdn, key::ctrl_home};
    for (int session = 0; session < 200; ++session) {
        if (pick(0, 1))
            fill_random_text();
        else
            grid = EditorGrid{};
        fresh_state();
        KeyCode previous = 0;
        Histogram expected;
        bool was_insert = false;
        std::uint8_t under_cursor = ' ';
        int bells = 0;
        // Runs as each key is read, before it acts, so it judges the key before: the state must be
        // in range, and the grid must differ from the last snapshot by the typed character alone.
        // The Esc that ends the session has the last pushed key checked too.
        platform.on_key = [&](KeyCode k) {
            const EditorState& s = *state;
            ASSERT_TRUE(grid.guards_intact());
            ASSERT_TRUE(s.top_line >= 0 && s.top_line <= editor_lines - 13) << s.top_line;
            ASSERT_TRUE(s.cursor_row >= 0 && s.cursor_row < 13);
            ASSERT_TRUE(s.cursor_col >= 0 && s.cursor_col < editor_width);
            ASSERT_TRUE(s.text_end >= 0 && s.text_end <= editor_cells);
            ASSERT_TRUE(s.pending_blanks >= 0 && s.pending_blanks <= 4);
            ASSERT_EQ(s.paragraph_first + s.paragraph_last, 0);
            const bool typed = previous > ' ' && previous <= 126;
            // A key refused rings the bell, or, in a run of keys refused for a full text, is
            // told on the status row alone.
            const bool refused = platform.bells() != bells || s.refused_as_full;
            if (typed && !refused && s.pending_blanks == 0) {
                // In overwrite mode the typed character replaces the one under the cursor. Typing
                // b over the grid's only a removes the entry for a and adds one to b; an entry
                // left at zero would make the maps unequal.
                if (!was_insert && under_cursor != ' ' && --expected[under_cursor] == 0)
                    expected.erase(under_cursor);
                ++expected[static_cast<std::uint8_t>(previous)];
                ASSERT_EQ(histogram(grid.cells), expected) << "after typing " << char(previous);
            }
            // The snapshot for the next call, taken after the checks and before the key now read
            // can change anything.
            previous = k;
            expected = histogram(grid.cells);
            was_insert = s.insert_mode;
            under_cursor = grid.cells[s.cursor_offset()];
            bells = platform.bells();
            // Switches the refill on or off at about one key in 16, so both ways occur within a
            // session.
            if (pick(0, 15) == 0) platform.set_scroll_lock(!platform.scroll_lock());
        };
        for (int i = 0; i < 60; ++i) {
            // Six keys in ten are typed, a fifth of them blanks; the others are drawn evenly from
            // the commands.
            const int what = pick(0, 9);
            if (what < 6)
                platform.push_key(static_cast<KeyCode>(pick(0, 4) ? 'a' + pick(0, 25) : ' '));
            else
                platform.push_key(commands[static_cast<std::size_t>(
                    pick(0, static_cast<int>(commands.size()) - 1))]);
        }
        run({});
        // The hook refers to variables of this session, so it is taken off before they go out of
        // scope.
        platform.on_key = nullptr;
        // A failed ASSERT inside the hook returns from the hook alone; this check ends the test
        // and names the session.
        ASSERT_FALSE(HasFatalFailure()) << "session " << session;
    }
}

}  // namespace
