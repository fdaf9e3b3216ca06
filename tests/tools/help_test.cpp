/*
 * Drives the help window with queued keys and compares the simulated screen, cell by cell, with
 * the page texts it should show. The fixture rebuilds a page's expected characters and colours, so
 * a test can ask which page is on screen. Tests that need the open window look at it from the
 * platform's key callback, because the call that shows help returns only once it has closed. Other
 * tests check the page texts directly or compare the screen before and after a visit.
 */
#include "tools/help.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screen/services.h"
#include "support/screen_fixture.h"
#include "tools/help_internal.h"
#include "version.h"

namespace {

// Splits at newlines and keeps empty lines, so a final newline gives an extra empty string and
// empty text gives one empty line. On the last line `end` is npos, and substr cuts the oversized
// length to what is left.
std::vector<std::string> lines_of(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find('\n', start);
        lines.emplace_back(text.substr(start, end - start));
        if (end == std::string_view::npos) return lines;
        start = end + 1;
    }
}

// Indexed by page: the first page offers no PGUP and the last no PGDN, matching the keys refused
// there.
const char* const prompts[help_page_count] = {
    "Press PGDN or ESC",        "Press PGDN, PGUP, or ESC", "Press PGDN, PGUP, or ESC",
    "Press PGDN, PGUP, or ESC", "Press PGDN, PGUP, or ESC", "Press PGUP or ESC"};

struct HelpTest : ScreenTest {
    // The window's interior as it should show `page`: a blank margin column, the page's
    // lines, and the prompt ending in screen column 69 of row 19.
    bool shows_page(int page) const {
        const std::vector<std::string> lines = lines_of(help_pages[page]);
        const std::string prompt = prompts[page];
        for (int r = 5; r <= 19; ++r) {
            std::string expected(60, ' ');
            const std::size_t k = static_cast<std::size_t>(r - 5);
            if (k < lines.size()) expected.replace(0, lines[k].size(), lines[k]);
            // Index 0 of `expected` is column 11, so column 69 is index 58. The 17 characters of
            // "Press PGDN or ESC" start at index 42, which is column 53.
            if (r == 19) expected.replace(59 - prompt.size(), prompt.size(), prompt);
            if (row(r, 10, 61) != " " + expected) return false;
            // Colours are checked from the margin column on, as a page with the right text in the
            // wrong colours doesn't count as shown.
            for (int c = 10; c <= 70; ++c) {
                const bool in_prompt =
                    r == 19 && c >= 70 - static_cast<int>(prompt.size()) && c <= 69;
                if (attr(c, r) != (in_prompt ? 0x30 : 0x3F)) return false;
            }
        }
        return true;
    }
    // Gives the first page that matches in full, or -1 when none does, so a half-drawn window
    // can't pass for a page.
    int shown_page() const {
        for (int p = 0; p < help_page_count; ++p)
            if (shows_page(p)) return p;
        return -1;
    }
    void fill_screen() {
        for (int r = 1; r <= screen_rows; ++r)
            for (int c = 1; c <= screen_columns; ++c) {
                // Letter and attribute both depend on the position, so a cell restored one column
                // or row off differs from its neighbour. Row 1, column 1 gets 'e' with attribute
                // 0x12.
                const Cell cell{static_cast<std::uint8_t>('a' + (r * 3 + c) % 26),
                                static_cast<std::uint8_t>(0x10 + r + c)};
                console.restore_rect(c, r, c, r, std::span<const Cell>(&cell, 1));
            }
    }
};

TEST_F(HelpTest, EveryPageFitsItsArea) {
    for (int p = 0; p < help_page_count; ++p) {
        SCOPED_TRACE(p);
        const std::vector<std::string> lines = lines_of(help_pages[p]);
        EXPECT_LE(lines.size(), static_cast<std::size_t>(help_page_lines));
        // A closing newline would count as one more line in `lines_of`.
        EXPECT_NE(help_pages[p].back(), '\n');
        for (const std::string& line : lines) {
            EXPECT_LE(line.size(), static_cast<std::size_t>(help_line_length)) << line;
            EXPECT_EQ(line.find_first_of("\r\b\a\t"), std::string::npos) << line;
        }
    }
    // The newline ends the match, so a longer version that merely begins with this one fails.
    EXPECT_NE(help_pages[0].find("PAPYRON " + std::string(papyron_version) + "\n"),
              std::string_view::npos);
    EXPECT_EQ(help_pages[4].substr(0, 2), "\n\n");
    EXPECT_NE(help_pages[4].find("F12"), std::string_view::npos);
    EXPECT_NE(help_pages[4].find("Scroll Lock"), std::string_view::npos);
    for (const char* key :
         {"Next message", "R = Reply", "< =", "> =", "F5", "Alt-Backspace", "\x82"})
        EXPECT_NE(help_pages[5].find(key), std::string_view::npos) << key;
}

TEST_F(HelpTest, FixedPagesReadExactly) {
    const std::vector<std::vector<std::string>> pages = {
        {"", "PAPYRON is a mail management system for messages created in",
         "the Host Mode of your communications program.",
         "With it you can easily review and manipulate electronic", "mail left on your system.", "",
         "(The host program's message files are read and changed in",
         "place, so both programs always work on the same mail.)", "",
         "Assign PAPYRON to one of your communications program's hot",
         "keys for quick and easy access to your mail."},
        {"                     BASIC OPERATION", "",
         "Use the \x1B and \x1A keys to select an operation from the",
         "menu at the top of the screen.  Press Enter to activate the",
         "selection.  You can also activate any menu selection by",
         "pressing the first letter of the selection.", "",
         "The other cursor keys allow you to select a message on",
         "which the operation is to take place:", "",
         "    HOME = First message      UP   = Previous message",
         "    END  = Last message       DOWN = Next message",
         "                 PGUP = Previous page", "                 PGDN = Next page"},
        {"                    MENU SELECTIONS", "", "HELP     - Shows these help screens.",
         "VIEW     - Displays the highlighted message.",
         "REPLY    - Adds a message in reply to the highlighted", "           message.",
         "ADD      - Adds a new message.", "DELETE   - Marks or unmarks a message for deletion.",
         "PRIVATE  - Marks or unmarks a message as private.",
         "FIND     - Looks for a message based on given criteria.",
         "COMPRESS - Removes deleted messages from the files.", "QUIT     - Exits PAPYRON."},
    };
    // `pages` starts with help page 1, hence the index p - 1.
    for (int p = 1; p <= 3; ++p) {
        SCOPED_TRACE(p);
        EXPECT_EQ(lines_of(help_pages[p]), pages[p - 1]);
        console.set_text_window(11, 5, 70, 19);
        show_help_page(console, p);
        // Padding to 59 columns also catches remains of the page drawn before. The subtraction is
        // unsigned, so an expected line must not exceed 59 characters.
        for (std::size_t k = 0; k < pages[p - 1].size(); ++k)
            EXPECT_EQ(row(5 + static_cast<int>(k), 11, 59),
                      pages[p - 1][k] + std::string(59 - pages[p - 1][k].size(), ' '));
        // The page's third line is on row 7. "Use the " fills columns 11 to 18, which puts the
        // first arrow in column 19 and the second in 25.
        if (p == 2) {
            // The arrows are glyphs on the screen, not control effects.
            EXPECT_EQ(console.cell(19, 7).ch, 0x1B);
            EXPECT_EQ(console.cell(25, 7).ch, 0x1A);
        }
    }
}

TEST_F(HelpTest, PagingAndItsRefusals) {
    struct Step {
        KeyCode key;
        int page_after;
        // A running total: a refused key adds one beep and leaves the page as it was.
        int beeps_after;
    };
    const Step steps[] = {
        {key::pgup, 0, 1}, {key::up, 0, 2},   {key::pgdn, 1, 2},  {key::down, 2, 2},
        {key::pgdn, 3, 2}, {key::down, 4, 2}, {key::pgdn, 5, 2},  {key::down, 5, 3},
        {key::pgdn, 5, 4}, {key::up, 4, 4},   {key::up, 3, 4},    {key::pgup, 2, 4},
        {key::up, 1, 4},   {'a', 1, 5},       {'Q', 1, 6},        {key::enter, 1, 7},
        {key::f1, 1, 8},   {key::pgup, 0, 8}, {key::right, 0, 9}, {key::pgdn, 1, 9},
        {key::pgup, 0, 9},
    };
    std::vector<int> pages;
    std::vector<int> beeps;
    // Runs as a key is delivered, before it takes effect, so entry 0 is the opening page and entry
    // i + 1 shows the result of step i. The closing ESC records the last step, giving 22 entries
    // for 21 steps.
    platform.on_key = [&](KeyCode) {
        pages.push_back(shown_page());
        beeps.push_back(platform.beeps());
    };
    for (const Step& s : steps) platform.push_key(s.key);
    platform.push_key(key::esc);
    show_help(console);
    // Must stop the test on a mismatch, since the loop below indexes up to the last entry.
    ASSERT_EQ(pages.size(), std::size(steps) + 1);
    EXPECT_EQ(pages[0], 0);
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        EXPECT_EQ(pages[i + 1], steps[i].page_after) << "step " << i;
        EXPECT_EQ(beeps[i + 1], steps[i].beeps_after) << "step " << i;
    }
}

TEST_F(HelpTest, WindowFrameAndTitle) {
    platform.on_key = [&](KeyCode) {
        // The frame spans columns 9 to 71: a corner, 27 bars, the 6 characters of the title, 28
        // bars and a corner make 63.
        EXPECT_EQ(row(4, 9, 63),
                  "\xC9" + std::string(27, '\xCD') + " HELP " + std::string(28, '\xCD') + "\xBB");
        EXPECT_EQ(console.cell(9, 20), (Cell{0xC8, 0x30}));
        EXPECT_EQ(console.cell(71, 20), (Cell{0xBC, 0x30}));
        EXPECT_EQ(console.cell(71, 12), (Cell{0xBA, 0x30}));
        // Column 37 is the title's leading blank, just after the 27 bars.
        EXPECT_EQ(attr(37, 4), 0x30);
    };
    platform.push_key(key::esc);
    show_help(console);
}

TEST_F(HelpTest, EscRestoresTheScreenButBlanksTheStatusRow) {
    for (int page = 0; page < help_page_count; ++page) {
        SCOPED_TRACE(page);
        fill_screen();
        // A value set apart from the fill, so the check after the visit can tell that the caller's
        // attribute came back.
        console.set_attribute(0x1B);
        const ScreenCells before = console.cells();
        // Help opens on page 0, so `page` presses reach the page to leave from. At most five are
        // sent, none past the last page, and so no beep is expected.
        for (int i = 0; i < page; ++i) platform.push_key(key::pgdn);
        platform.push_key(key::esc);
        show_help(console);
        for (int r = 1; r <= screen_rows; ++r)
            for (int c = 1; c <= screen_columns; ++c) {
                // Cells are stored row by row from 0 while coordinates start at 1: with 80
                // columns, row 2, column 3 is index 82.
                const Cell expected = r == status_row ? Cell{0x20, status_attribute}
                                                      : before[(r - 1) * screen_columns + (c - 1)];
                // Stops at the first wrong cell instead of reporting a whole screen of them.
                ASSERT_EQ(console.cell(c, r), expected) << "column " << c << " row " << r;
            }
        const TextState state = console.get_text_state();
        EXPECT_EQ(state.left, 1);
        EXPECT_EQ(state.top, 1);
        EXPECT_EQ(state.right, 80);
        EXPECT_EQ(state.bottom, 25);
        EXPECT_EQ(state.attribute, 0x1B);
        EXPECT_EQ(platform.beeps(), 0);
    }
}

}  // namespace
