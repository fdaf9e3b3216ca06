#pragma once
// The single-line field editor of the forms: text, number and Y/N fields edited on the
// screen cells themselves.
#include <array>
#include <cstdint>

struct FieldState {
    int row = 1;
    int column = 1;
    int width = 1;
    int position = 0;
    std::array<char, 81> buffer{};
    bool done = false;
    bool form_accepted = false;
};
