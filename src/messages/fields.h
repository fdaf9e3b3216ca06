#pragma once
// The single-line field editor of the forms: text, number and Y/N fields edited on the
// screen cells themselves.
#include <array>
#include <cstdint>

#include "screen/console.h"

// One record serves every field of the program (the context's `field`): F10 in one field sets
// form_accepted, which ends each later field of the same form at once; a form clears it when
// it starts.
struct FieldState {
    int row = 1;
    int column = 1;
    int width = 1;
    int position = 0;
    std::array<char, 81> buffer{};
    bool done = false;
    bool form_accepted = false;
};

/// A text field whose letters are entered in capitals; `text` holds width + 1 bytes.
KeyCode edit_upper_field(Console& console, FieldState& field, char* text, int row, int column,
                         int width);
/// A field of digits and blanks; the number read back is taken modulo 65536.
KeyCode edit_unsigned_field(Console& console, FieldState& field, std::uint16_t& number, int row,
                            int column, int width);
/// One 'Y' or 'N' cell; ends with 13 on a Y or N, or with Enter, Esc, Up or Down. Takes the
/// column before the row, the other way round from the text and number fields.
KeyCode edit_yes_no_field(Console& console, FieldState& field, char& choice, int column, int row,
                          std::uint8_t field_text_attr);
