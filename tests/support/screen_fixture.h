#pragma once
// A console on a scripted platform, and ways to read the video memory back as text.
#include <gtest/gtest.h>

#include <string>

#include "screen/console.h"
#include "screen/scripted_platform.h"

/// The characters of a screen row (1-based) of the console's video memory.
inline std::string console_row(const Console& console, int row, int column = 1,
                               int width = screen_columns) {
    std::string text;
    for (int c = column; c < column + width && c <= screen_columns; ++c)
        text += static_cast<char>(console.cell(c, row).ch);
    return text;
}

struct ScreenTest : ::testing::Test {
    ScriptedPlatform platform;
    Console console{platform};
    std::string row(int r, int column = 1, int width = screen_columns) const {
        return console_row(console, r, column, width);
    }
    std::uint8_t attr(int column, int r) const { return console.cell(column, r).attr; }
};
