#pragma once
// The eleven attributes chosen once at start-up for a colour (mode 3) or monochrome
// (mode 7) screen.
#include <cstdint>

struct ColorScheme {
    std::uint8_t menu_bar;
    std::uint8_t menu_hot;
    std::uint8_t menu_selected;
    std::uint8_t menu_selected_hot;
    std::uint8_t list_text;
    std::uint8_t list_bar;
    std::uint8_t field_text;
    std::uint8_t action_text;
    std::uint8_t action_hot;
    std::uint8_t action_selected;
    std::uint8_t action_selected_hot;
};

constexpr ColorScheme colour_scheme{0x1B, 0x1F, 0x31, 0x30, 0x6E, 0x70,
                                    0x71, 0x17, 0x1F, 0x71, 0x70};
constexpr ColorScheme monochrome_scheme{0x01, 0x09, 0x78, 0x70, 0x07, 0x70,
                                        0x70, 0x07, 0x0F, 0x70, 0x70};

/// The colour column for mode 3, the monochrome column otherwise.
constexpr const ColorScheme& scheme_for_mode(int screen_mode) {
    return screen_mode == 3 ? colour_scheme : monochrome_scheme;
}
