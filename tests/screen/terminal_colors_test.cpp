#include "screen/terminal_colors.h"

#include <gtest/gtest.h>

namespace {

TEST(TerminalColors, VgaPaletteInXterm256) {
    // Brown is the VGA's #AA5500 (xterm 130), not a dark yellow; grey and dark grey use the ramp.
    const int expected[16] = {16,  19, 34, 37, 124, 127, 130, 248,
                              240, 63, 83, 87, 203, 207, 227, 231};
    for (int colour = 0; colour < 16; ++colour)
        EXPECT_EQ(xterm256_color(colour), expected[colour]) << "PC colour " << colour;
}

TEST(TerminalColors, PcOrderToAnsiOrder) {
    // black blue green cyan red magenta brown grey -> ANSI black, blue, green, cyan, ...
    const int expected[16] = {0, 4, 2, 6, 1, 5, 3, 7, 0, 4, 2, 6, 1, 5, 3, 7};
    for (int colour = 0; colour < 16; ++colour)
        EXPECT_EQ(ansi_color(colour), expected[colour]) << "PC colour " << colour;
}

struct MonoCase {
    std::uint8_t attribute;
    bool bold, underline, reverse, blink, invisible;
};

TEST(TerminalColors, MonochromeDisplayLook) {
    const MonoCase cases[] = {
        {0x07, false, false, false, false, false},  // normal
        {0x0F, true, false, false, false, false},   // bright
        {0x01, false, true, false, false, false},   // underline
        {0x09, true, true, false, false, false},    // bright underline
        {0x70, false, false, true, false, false},   // reverse
        {0x78, false, false, true, false, false},   // reverse
        {0x87, false, false, false, true, false},   // blinking
        {0x00, false, false, false, false, true},   // black on black shows nothing
        {0x1F, true, false, false, false, false},   // a colour background is plain
    };
    for (const MonoCase& c : cases) {
        const MonochromeLook look = monochrome_look(c.attribute);
        SCOPED_TRACE(testing::Message() << "attribute 0x" << std::hex << int(c.attribute));
        EXPECT_EQ(look.bold, c.bold);
        EXPECT_EQ(look.underline, c.underline);
        EXPECT_EQ(look.reverse, c.reverse);
        EXPECT_EQ(look.blink, c.blink);
        EXPECT_EQ(look.invisible, c.invisible);
    }
}

}  // namespace
