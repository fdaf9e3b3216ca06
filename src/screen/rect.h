#pragma once
// A rectangle of the text screen: screen coordinates from 1, both edges included, the way
// windows, the text window and the rectangle copies are given.
#include "screen/platform.h"

struct Rect {
    int left = 1;
    int top = 1;
    int right = screen_columns;
    int bottom = screen_rows;

    constexpr int width() const { return right - left + 1; }
    constexpr int height() const { return bottom - top + 1; }
    /// The cells inside a frame one cell wide.
    constexpr Rect interior() const { return {left + 1, top + 1, right - 1, bottom - 1}; }
    bool operator==(const Rect&) const = default;
};

constexpr Rect whole_screen{1, 1, screen_columns, screen_rows};
