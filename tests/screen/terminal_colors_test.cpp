#include "screen/terminal_colors.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <set>

namespace {

struct Rgb {
    int red, green, blue;
};

// The VGA text palette; brown is #AA5500, not a dark yellow.
constexpr std::array<Rgb, 16> vga_palette = {{
    {0x00, 0x00, 0x00},
    {0x00, 0x00, 0xAA},
    {0x00, 0xAA, 0x00},
    {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00},
    {0xAA, 0x00, 0xAA},
    {0xAA, 0x55, 0x00},
    {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55},
    {0x55, 0x55, 0xFF},
    {0x55, 0xFF, 0x55},
    {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55},
    {0xFF, 0x55, 0xFF},
    {0xFF, 0xFF, 0x55},
    {0xFF, 0xFF, 0xFF},
}};

// xterm's 256-colour palette beyond the first 16 (which users redefine): a 6x6x6 cube and a
// ramp of 24 greys.
Rgb xterm256_rgb(int index) {
    constexpr int levels[6] = {0, 95, 135, 175, 215, 255};
    if (index >= 232) {
        const int grey = 8 + 10 * (index - 232);
        return {grey, grey, grey};
    }
    const int cube = index - 16;
    return {levels[cube / 36], levels[cube / 6 % 6], levels[cube % 6]};
}

int channel_distance(const Rgb& a, const Rgb& b) {
    return std::max(
        {std::abs(a.red - b.red), std::abs(a.green - b.green), std::abs(a.blue - b.blue)});
}

TEST(TerminalColors, EachPcColourHasItsOwnNearXterm256Colour) {
    std::set<int> chosen;
    for (int colour = 0; colour < 16; ++colour) {
        const int index = xterm256_color(colour);
        SCOPED_TRACE(testing::Message() << "PC colour " << colour << " as xterm " << index);
        // The first 16 are the user's palette, not fixed colours.
        ASSERT_GE(index, 16);
        ASSERT_LE(index, 255);
        EXPECT_LE(channel_distance(xterm256_rgb(index), vga_palette[colour]), 12);
        EXPECT_TRUE(chosen.insert(index).second) << "shared with another PC colour";
    }
}

TEST(TerminalColors, AnsiColourHasThePcColoursHue) {
    // PC bits: 1 blue, 2 green, 4 red; ANSI bits: 1 red, 2 green, 4 blue.
    for (int colour = 0; colour < 16; ++colour) {
        const int ansi = ansi_color(colour);
        SCOPED_TRACE(testing::Message() << "PC colour " << colour << " as ANSI " << ansi);
        ASSERT_GE(ansi, 0);
        ASSERT_LE(ansi, 7);
        EXPECT_EQ((ansi & 1) != 0, (colour & 4) != 0) << "red";
        EXPECT_EQ((ansi & 2) != 0, (colour & 2) != 0) << "green";
        EXPECT_EQ((ansi & 4) != 0, (colour & 1) != 0) << "blue";
    }
}
// With eight colours no text is bright on the dark form of its own colour, and every other
// pair keeps its colours.
TEST(TerminalColors, EightColourTextStaysReadable) {
    for (int background = 0; background < 8; ++background) {
        for (int foreground = 0; foreground < 16; ++foreground) {
            const EightColourText text = eight_colour_text(foreground, background);
            SCOPED_TRACE(testing::Message() << "PC colours " << foreground << " on " << background);
            ASSERT_GE(text.foreground, 0);
            ASSERT_LE(text.foreground, 7);
            if ((foreground & 7) == background && foreground >= 8) {
                EXPECT_NE(text.foreground, background);
            } else {
                EXPECT_EQ(text.foreground, foreground & 7);
                EXPECT_EQ(text.bold, foreground >= 8);
            }
        }
    }
    // The list's yellow on brown is black on brown.
    EXPECT_EQ(eight_colour_text(14, 6).foreground, 0);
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
