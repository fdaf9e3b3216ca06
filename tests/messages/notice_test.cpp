// The one notice: its words wrapped between words inside the window, never cut.
#include "messages/notice.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "messages/notice_internal.h"
#include "screen/services.h"
#include "support/screen_fixture.h"

namespace {

using Lines = std::vector<std::string>;

TEST(NoticeWrap, BreaksBetweenWordsAndOnlyALongerWordInside) {
    struct Case {
        const char* what;
        std::string text;
        std::size_t width;
        Lines lines;
    };
    // The space at a break is dropped. "the disk is" would need 11 columns, so the line ends after
    // "disk". A word longer than a whole line starts on the current line if at least one letter
    // fits: "(writing " takes 9 columns and leaves room for the slash. After "abcdefghi" and its
    // space nothing is left, so the long word starts on the next line.
    const Case cases[] = {
        {"fits", "Disk full.", 10, {"Disk full."}},
        {"at a space", "the disk is full", 10, {"the disk", "is full"}},
        {"a line of its own", "one\ntwo", 10, {"one", "two"}},
        {"an empty line stays", "one\n", 10, {"one", ""}},
        {"a word longer than a line goes on where it stands",
         "(writing /abcdefghijkl)",
         10,
         {"(writing /", "abcdefghij", "kl)"}},
        {"a long word after a full line starts the next",
         "abcdefghij abcdefghijklm",
         10,
         {"abcdefghij", "abcdefghij", "klm"}},
        {"a long word with no room for its space",
         "abcdefghi abcdefghijklm",
         10,
         {"abcdefghi", "abcdefghij", "klm"}},
    };
    for (const Case& c : cases) EXPECT_EQ(wrap_notice_text(c.text, c.width), c.lines) << c.what;
}

// Every word of a text of any length is on the screen, in order, inside the frame; the
// status row stays the prompt's.
TEST(NoticeWrap, ALongTextStaysAboveTheStatusRowAndLosesNoWord) {
    ScriptedPlatform platform;
    Console console{platform};
    std::string text;
    for (int i = 0; i < 60; ++i) text += "word" + std::to_string(i) + " ";
    std::string shown;
    // Called when the notice waits for a key and the queue is empty, the moment at which it is on
    // the screen. The blank it returns dismisses the notice.
    platform.on_keys_exhausted = [&]() -> KeyCode {
        // The added blank separates the last word of a row from the first of the next.
        for (int r = 1; r < status_row; ++r) shown += console_row(console, r) + " ";
        EXPECT_EQ(console_row(console, status_row).find("Press any key"), 33u);
        platform.on_keys_exhausted = nullptr;
        return ' ';
    };
    // The text needs at least ten lines at this width, more than there are rows from 20 down, so
    // the window has to open higher than asked.
    show_notice(console,
                NoticeLook{.top = 20,
                           .width = 40,
                           .margin = 2,
                           .least_rows = 3,
                           .gap_before_prompt = true,
                           .attribute = 0x4F},
                text);
    std::size_t at = 0;
    for (int i = 0; i < 60; ++i) {
        // Each search starts at the previous find, which checks the order as well. The blanks
        // around the word keep word1 from matching word10.
        at = shown.find(" word" + std::to_string(i) + " ", at);
        ASSERT_NE(at, std::string::npos) << "word" << i;
    }
    EXPECT_NE(shown.find("Press any key", at), std::string::npos);
}

}  // namespace
