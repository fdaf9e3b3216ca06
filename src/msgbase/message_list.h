#pragma once
// The message list of the main screen: which message is on the first list row, which one
// is current and on which screen row its highlight bar stands.
#include <cstdint>

constexpr int list_first_row = 4;
constexpr int list_last_row = 22;
constexpr int list_page_rows = 19;
constexpr int list_left = 3;
constexpr int list_width = 76;

struct ListState {
    std::uint16_t top_message = 0;
    std::uint16_t current_message = 0;
    int current_row = 3;
};
