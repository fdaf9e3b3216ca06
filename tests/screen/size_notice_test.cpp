/*
 * Checks the notice for a window that is too small: its wording, its fit at each size tried, and
 * the keys that quit from it. Lines are measured one by one against the window, then joined again
 * so that the wording can be compared wherever the breaks fall.
 */
#include "screen/size_notice.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Undoes the wrapping with one blank between lines; the empty test keeps a blank from leading the
// text.
std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += (text.empty() ? "" : " ") + line;
    return text;
}

// Down to 20 x 5 the notice is whole, in one of its two forms: nothing cut, nothing past the
// window, and it says what the window is.
TEST(SizeNotice, FitsEveryWindowDownTo20By5) {
    for (int columns = 20; columns <= 100; ++columns) {
        for (int rows = 5; rows <= 30; ++rows) {
            // Only a window large enough in both directions is skipped; 100 x 5 and 20 x 30 still
            // need the notice.
            if (columns >= 80 && rows >= 25) continue;
            SCOPED_TRACE(testing::Message() << columns << " x " << rows);
            const std::vector<std::string> lines = size_notice_lines(columns, rows);
            ASSERT_LE(lines.size(), static_cast<std::size_t>(rows));
            for (const std::string& line : lines)
                EXPECT_LE(line.size(), static_cast<std::size_t>(columns));
            const std::string text = joined(lines);
            const std::string size = std::to_string(columns) + " x " + std::to_string(rows);
            const bool whole = text.starts_with("PAPYRON needs a window of at least 80 x 25") &&
                               text.find("This one is " + size + ".") != std::string::npos &&
                               text.ends_with("What you type waits until then; q or Esc quits.");
            // Compared as a whole, so a short form with a word cut off fails.
            const bool short_form = text == "80x25 needed, this is " + std::to_string(columns) +
                                                "x" + std::to_string(rows) + "; q quits";
            EXPECT_TRUE(whole || short_form) << text;
        }
    }
    EXPECT_EQ(joined(size_notice_lines(60, 20)).substr(0, 7), "PAPYRON");
    // "80x25 needed, this" takes 18 columns; " is" would make 21, so it goes to the second line.
    EXPECT_EQ(size_notice_lines(20, 5),
              (std::vector<std::string>{"80x25 needed, this", "is 20x5; q quits"}));
    // Smaller still: as much as fits, never past the window.
    for (const auto& [columns, rows] : {std::pair{5, 1}, std::pair{1, 3}, std::pair{0, 0}}) {
        // At 0 x 0 the list must be empty, since even an empty line would be one row too many.
        const std::vector<std::string> lines = size_notice_lines(columns, rows);
        EXPECT_LE(lines.size(), static_cast<std::size_t>(rows));
        for (const std::string& line : lines)
            EXPECT_LE(line.size(), static_cast<std::size_t>(columns));
    }
}

TEST(SizeNotice, QEscAndCtrlCQuitOtherKeysWait) {
    // KeyCode{3} is what Ctrl-C sends as a character.
    for (const KeyCode key : {KeyCode{'q'}, KeyCode{'Q'}, key::esc, KeyCode{3}})
        EXPECT_TRUE(quits_from_size_notice(key));
    for (const KeyCode key : {KeyCode{'a'}, key::enter, key::f10, key::up})
        EXPECT_FALSE(quits_from_size_notice(key));
}

}  // namespace
