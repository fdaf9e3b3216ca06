#pragma once
// Framed pop-up windows: a frame in one of five styles, a centred title, a blank interior,
// and the cells they cover, so that closing one puts back exactly what was there.
#include <cstdint>
#include <memory>
#include <vector>

#include "screen/console.h"

struct Window {
    bool shown = false;
    bool hidden = false;
    std::vector<Cell> saved_cells;  // width x height: the background while shown
    const char* title = nullptr;    // not copied: must outlive the window
    int left = 1;
    int top = 1;
    int width = 3;
    int height = 3;
    int border_style = 0;
    std::uint8_t border_attr = 0x07;
    std::uint8_t title_attr = 0x07;
    std::uint8_t interior_attr = 0x07;
};

constexpr int border_single = 0;
constexpr int border_double = 1;
constexpr int border_blank = 2;
constexpr int border_single_double = 3;
constexpr int border_hung = 4;

/// How a window looks, in the order open_window takes the values: title, frame, interior.
struct WindowLooks {
    const char* title = nullptr;  // not copied: must outlive the window
    std::uint8_t title_attr = 0x07;
    int border_style = border_single;
    std::uint8_t border_attr = 0x07;
    std::uint8_t interior_attr = 0x07;
};

std::unique_ptr<Window> open_window(Console& console, int left, int top, int right, int bottom,
                                    const char* title, std::uint8_t title_attr, int border_style,
                                    std::uint8_t border_attr, std::uint8_t interior_attr);
/// The same with the frame's rectangle and the looks named once by the caller.
std::unique_ptr<Window> open_window(Console& console, Rect frame, const WindowLooks& looks);
void show_window(Console& console, Window& window);
void hide_window(Console& console, Window* window);
/// Hides the window if it is shown, then frees it. Does nothing for none.
void close_window(Console& console, std::unique_ptr<Window> window);
/// Writes text into the interior from its top-left cell; the whole screen is the text
/// window again afterwards.
void window_print(Console& console, Window& window, std::string_view text);
/// Scrolls the interior one row: key::up moves the contents up, anything else down.
void scroll_window(Console& console, const Window* window, KeyCode direction);
