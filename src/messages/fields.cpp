#include "messages/fields.h"

#include <algorithm>
#include <cstring>
#include <span>
#include <string>

#include "screen/services.h"

namespace {

int text_window_width(const Console& console) {
    const TextState s = console.get_text_state();
    return s.right - s.left + 1;
}

// Writes cells of the field from cell `first` in the current attribute, without moving the
// cursor, so that a field ending at the window's bottom-right corner never scrolls it.
void write_cells(Console& console, const FieldState& field, int first, std::string_view text) {
    std::array<Cell, screen_columns> cells{};
    const int count = std::min<int>(static_cast<int>(text.size()), field.width - first);
    if (count < 1) return;
    for (int i = 0; i < count; ++i)
        cells[i] = Cell{static_cast<std::uint8_t>(text[i]), console.attribute()};
    const int left = field.column + first;
    restore_rect_relative(console, left, field.row, left + count - 1, field.row,
                          std::span<const Cell>(cells.data(), count));
}

// The cursor on the cell at `position`; one past the last cell when that is still inside the
// text window, else it stays on the last cell.
void place_cursor(Console& console, const FieldState& field) {
    const int last_column = std::min(field.column + field.width, text_window_width(console));
    console.move_cursor(std::min(field.column + field.position, last_column), field.row);
}

void show_value(Console& console, FieldState& field, std::string_view value) {
    std::string cells(static_cast<std::size_t>(field.width), ' ');
    value = value.substr(0, cells.size());
    std::copy(value.begin(), value.end(), cells.begin());
    write_cells(console, field, 0, cells);
    field.done = false;
    field.position = 0;
    place_cursor(console, field);
}

void start_field(FieldState& field, int row, int column, int width) {
    field.row = row;
    field.column = column;
    field.width = std::clamp(width, 1, screen_columns);
}

// A typed character replaces the cell under the cursor; the cursor moves on by the output
// rules, except on the window's last column, where it would wrap.
void type_char(Console& console, FieldState& field, KeyCode key) {
    const auto ch = static_cast<std::uint8_t>(key);
    if (field.column + field.position < text_window_width(console)) {
        console.put_char(ch);
    } else {
        write_cells(console, field, field.position, std::string(1, static_cast<char>(ch)));
    }
    ++field.position;
    place_cursor(console, field);
}

bool is_text_char(KeyCode key) {
    return key >= 32 && key <= 255;
}
bool is_number_char(KeyCode key) {
    return key == ' ' || (key >= '0' && key <= '9');
}

std::uint16_t parse_unsigned(const char* text) {
    while (*text == ' ') ++text;
    unsigned value = 0;
    for (; *text >= '0' && *text <= '9'; ++text) value = (value * 10 + (*text - '0')) % 65536;
    return static_cast<std::uint16_t>(value);
}

// Ins and Del shift the cells between the cursor and the field's end, attributes included.
void shift_cells(Console& console, const FieldState& field, bool insert) {
    // One cell past the last there is nothing to shift into or out of.
    if (field.position >= field.width) return;
    std::array<Cell, screen_columns> scratch{};
    const int first = field.column + field.position;
    const int last = field.column + field.width - 1;
    if (first < last) {
        const int count = last - first;
        if (insert) {
            save_rect_relative(console, first, field.row, last - 1, field.row, scratch);
            restore_rect_relative(console, first + 1, field.row, last, field.row,
                                  std::span<const Cell>(scratch.data(), count));
        } else {
            save_rect_relative(console, first + 1, field.row, last, field.row, scratch);
            restore_rect_relative(console, first, field.row, last - 1, field.row,
                                  std::span<const Cell>(scratch.data(), count));
        }
    }
    write_cells(console, field, insert ? field.position : field.width - 1, " ");
}

/// The editing keys shared by the text and number fields.
void handle_field_key(Console& console, FieldState& field, KeyCode key) {
    switch (key) {
        case key::backspace:
            if (field.position == 0) return;
            --field.position;
            write_cells(console, field, field.position, " ");
            break;
        case key::tab:
        case key::enter:
        case key::esc:
        case key::up:
        case key::down:
            field.done = true;
            return;
        case key::f1:
            return;
        case key::f10:
            field.form_accepted = true;
            return;
        case key::home:
            field.position = 0;
            break;
        case key::left:
            if (field.position > 0) --field.position;
            break;
        case key::right:
            if (field.position + 1 < field.width) ++field.position;
            break;
        case key::end:
            field.position = static_cast<int>(
                read_screen_text(console, field.row, field.column, field.width).size());
            break;
        case key::ins:
        case key::del:
            shift_cells(console, field, key == key::ins);
            break;
        default:
            beep(console);
            return;
    }
    place_cursor(console, field);
}

// The loop shared by text and number fields: accepted keys are typed while there is a cell
// under the cursor, every other key goes to handle_field_key.
KeyCode run_field(Console& console, FieldState& field, KeyCode (*read)(Console&),
                  bool (*accepts)(KeyCode)) {
    KeyCode key = key::enter;
    while (!field.done && !field.form_accepted) {
        key = read(console);
        if (field.position < field.width && accepts(key)) {
            type_char(console, field, key);
        } else {
            handle_field_key(console, field, key);
        }
    }
    const std::string text = read_screen_text(console, field.row, field.column, field.width);
    field.buffer.fill(0);
    std::copy_n(text.begin(), std::min(text.size(), field.buffer.size() - 1), field.buffer.begin());
    return field.form_accepted ? key::enter : key;
}

/// The core: edits the field set in `field` (row, column, width, buffer) with keys from
/// `read`; the field's cells are the value. Returns the key that ended it, 13 after F10.
KeyCode edit_field(Console& console, FieldState& field, KeyCode (*read)(Console&)) {
    field.width = std::clamp(field.width, 1, screen_columns);
    show_value(
        console, field,
        std::string_view(field.buffer.data(), strnlen(field.buffer.data(), field.buffer.size())));
    return run_field(console, field, read, is_text_char);
}

}  // namespace

KeyCode edit_upper_field(Console& console, FieldState& field, char* text, int row, int column,
                         int width) {
    start_field(field, row, column, width);
    field.buffer.fill(0);
    std::copy_n(text, strnlen(text, static_cast<std::size_t>(field.width)), field.buffer.begin());
    const KeyCode key = edit_field(console, field, read_key_upper);
    std::memcpy(text, field.buffer.data(), static_cast<std::size_t>(field.width) + 1);
    return key;
}

KeyCode edit_unsigned_field(Console& console, FieldState& field, std::uint16_t& number, int row,
                            int column, int width) {
    start_field(field, row, column, width);
    show_value(console, field, number == 0 ? std::string() : std::to_string(number));
    const KeyCode key = run_field(console, field, read_key, is_number_char);
    number = parse_unsigned(field.buffer.data());
    return key;
}

KeyCode edit_yes_no_field(Console& console, FieldState& field, char& choice, int column, int row,
                          std::uint8_t field_text_attr) {
    const std::uint8_t noted = console.attribute();
    console.set_attribute(field_text_attr);
    start_field(field, row, column, 1);
    show_value(console, field, std::string(1, choice));
    KeyCode key = 0;
    for (;;) {
        key = read_key_upper(console);
        if (key == 'Y' || key == 'N') {
            choice = static_cast<char>(key);
            key = key::enter;
            break;
        }
        if (key == key::enter || key == key::esc || key == key::up || key == key::down) break;
    }
    console.set_attribute(noted);
    return key;
}
