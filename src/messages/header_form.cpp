// The header form of Add and Reply, in the header window's interior (columns 5 to 75,
// rows 3 to 5): Msg and To on line 1, From on line 2, Re and the private mark on line 3.
#include <string>

#include "messages/composer_internal.h"
#include "messages/fields.h"
#include "messages/viewer.h"
#include "msgbase/message_base.h"
#include "screen/services.h"

namespace {

constexpr int value_column = 18;
constexpr int private_column = 65;
constexpr int private_row = 3;

enum FormField { no_field, to_field, subject_field, private_field };

/// Where each key that ends a field leads; Tab and the like edit the same field again.
struct FieldMoves {
    FormField on_enter_or_down;
    FormField on_up;
};
constexpr FieldMoves moves[] = {
    {no_field, no_field},            // no_field
    {subject_field, private_field},  // to_field
    {private_field, to_field},       // subject_field
    {no_field, subject_field},       // private_field
};

struct TextFieldPlace {
    int row;
    int width;
};
constexpr TextFieldPlace to_place{1, 30};
constexpr TextFieldPlace subject_place{3, 36};

/// The form's texts while it is edited: To and subject with room for their field's NUL.
struct FormValues {
    std::array<char, 31> to{};
    std::array<char, 37> re{};
    char private_choice = 'N';
};

/// Enter, Down, Up and Esc leave a text field; Tab and the like edit it again.
bool leaves_field(KeyCode key) {
    return key == key::enter || key == key::down || key == key::up || key == key::esc;
}

FormField next_field(FormField field, KeyCode key) {
    if (key == key::esc) return no_field;
    if (key == key::enter || key == key::down) return moves[field].on_enter_or_down;
    if (key == key::up) return moves[field].on_up;
    return field;
}

KeyCode edit_text_field(Context& ctx, char* text, TextFieldPlace place) {
    ctx.console.set_attribute(ctx.colors.field_text);
    const KeyCode key =
        edit_upper_field(ctx.console, ctx.field, text, place.row, value_column, place.width);
    if (leaves_field(key)) {
        // The value again in the window's own attribute, now that the field is left.
        ctx.console.move_cursor(value_column, place.row);
        ctx.console.set_attribute(message_interior_attr);
        ctx.console.put_text("%-*s", place.width, text);
    }
    return key;
}

KeyCode edit_private_field(Context& ctx, char& choice) {
    const KeyCode key = edit_yes_no_field(ctx.console, ctx.field, choice, private_column,
                                          private_row, ctx.colors.field_text);
    ctx.console.move_cursor(private_column, private_row);
    ctx.console.put_char(static_cast<std::uint8_t>(choice));
    return key;
}

/// The Add form: the three fields in turn until one ends it. Returns the last ending key.
KeyCode run_form(Context& ctx, FormValues& values) {
    KeyCode key = key::enter;
    FormField field = to_field;
    while (field != no_field) {
        if (field == to_field) key = edit_text_field(ctx, values.to.data(), to_place);
        if (field == subject_field) key = edit_text_field(ctx, values.re.data(), subject_place);
        if (field == private_field) key = edit_private_field(ctx, values.private_choice);
        field = next_field(field, key);
    }
    return key;
}

template <std::size_t N>
void copy_text(std::array<char, N>& field, std::optional<std::string_view> text) {
    set_header_text(field, text.value_or(std::string_view{}));
}

void show_form(Context& ctx, const MessageHeader& header, const FormValues& values, bool is_add) {
    ctx.console.move_cursor(2, 1);
    ctx.console.put_text("Msg: %-6u To: %s\n           From: SYSOP\n%13sRe: %-37s",
                         unsigned{header.number}, values.to.data(), "", values.re.data());
    if (is_add) {
        ctx.console.put_string("Private?");
    } else if (values.private_choice == 'Y') {
        ctx.console.put_string("Private");
    }
}

}  // namespace

KeyCode enter_header(Context& ctx, MessageHeader& header, std::optional<std::string_view> to,
                     std::optional<std::string_view> subject, char private_choice) {
    const bool is_add = !to.has_value();
    const TextWindowScope form_area(ctx.console, header_area);
    FormValues values;
    copy_text(values.to, to);
    copy_text(values.re, subject);
    values.private_choice = private_choice == ' ' ? 'N' : private_choice;
    header.number = static_cast<std::uint16_t>(ctx.base.message_count + 1);
    set_header_text(header.from, "SYSOP");
    show_form(ctx, header, values, is_add);
    set_cursor_visible(ctx.console, true);
    show_status(ctx.console, is_add ? "Enter message information or press ESC to exit" : "");
    ctx.field.form_accepted = false;
    const KeyCode key = is_add ? run_form(ctx, values) : key::enter;
    show_status(ctx.console);
    set_header_text(header.to, header_text(values.to));
    set_header_text(header.re, header_text(values.re));
    header.flags = values.private_choice == 'Y' ? MSG_PRIVATE : 0;
    set_cursor_visible(ctx.console, false);
    return key;
}
