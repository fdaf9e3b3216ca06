#include "msgbase/visible_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(VisibleText, ControlsAndBadBytesAreShownAndTheRestKept) {
    struct Case {
        std::string text, shown;
    };
    const Case cases[] = {
        {"a\x1b[2Jb", "a\\x1b[2Jb"},                 // ESC: a sequence that would clear the screen
        {"over\rwritten", "over\\x0dwritten"},       // CR: would hide what came before it
        {"ring\a", "ring\\x07"},                     // BEL
        {"del\x7f", "del\\x7f"},                     // DEL
        {"caf\xc3\xa9\n\tok", "caf\xc3\xa9\n\tok"},  // a UTF-8 letter, a line feed, a tab kept
        {"bad\xe9 byte", "bad\\xe9 byte"},           // not UTF-8
        {"cut \xe2\x82", "cut \\xe2\\x82"},          // a sequence cut off at the end
        {"c1 \xc2\x9b", "c1 \\xc2\\x9b"},            // a C1 control (CSI) in UTF-8
        {"long \xc0\xaf", "long \\xc0\\xaf"},        // an overlong form
    };
    for (const Case& c : cases) EXPECT_EQ(visible_text(c.text), c.shown) << c.shown;
}

}  // namespace
