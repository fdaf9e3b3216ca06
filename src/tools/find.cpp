// Find's form, its Not Found notice and the command itself.
#include "tools/find.h"

#include "messages/list_from.h"
#include "messages/viewer.h"
#include "screen/services.h"
#include "tools/find_internal.h"

namespace {

// The form stands where a message's header is shown.
constexpr Rect find_window_frame = header_window_frame;
constexpr WindowLooks find_window_looks{"FIND MESSAGE", message_border_attr, border_double,
                                        message_border_attr, message_interior_attr};

constexpr std::uint8_t not_found_attr = 0x4E;  // yellow on red
constexpr Rect not_found_frame{60, 3, 74, 5};
constexpr WindowLooks not_found_looks{nullptr, 0, border_double, not_found_attr, not_found_attr};

struct FindField {
    int row;
    int column;
    int width;
};

// Number, To, From, Re, in screen coordinates.
constexpr FindField find_fields[] = {{3, 11, 6}, {3, 22, 30}, {4, 22, 30}, {5, 22, 36}};
constexpr int find_field_count = 4;

// The timer's count returns to 0 after this many ticks, at midnight.
constexpr std::uint32_t ticks_per_day = 0x1800B0;
constexpr std::uint32_t not_found_ticks = 17;
constexpr unsigned pause_step_ms = 5;

void show_pattern_number(Context& ctx) {
    ctx.console.move_cursor(11, 3);
    if (ctx.find_pattern.number == 0) {
        ctx.console.put_text("      ");
    } else {
        ctx.console.put_text("%-6u", static_cast<unsigned>(ctx.find_pattern.number));
    }
}

char* pattern_text(MessageHeader& pattern, int field) {
    char* const texts[] = {nullptr, pattern.to.data(), pattern.from.data(), pattern.re.data()};
    return texts[field];
}

/// Edits field i (0 to 3) of the form; returns the key that ended it.
KeyCode edit_find_field(Context& ctx, int i) {
    const FindField& f = find_fields[i];
    if (i == 0) {
        const KeyCode key = edit_unsigned_field(ctx.console, ctx.field, ctx.find_pattern.number,
                                                f.row, f.column, f.width);
        if (key == key::enter || key == key::down || key == key::up || key == key::esc)
            show_pattern_number(ctx);
        return key;
    }
    return edit_upper_field(ctx.console, ctx.field, pattern_text(ctx.find_pattern, i), f.row,
                            f.column, f.width);
}

/// The field after field i (1 to 4) ended with key; 0 ends the form.
int next_field(int i, KeyCode key) {
    switch (key) {
        case key::enter:
        case key::down:
            return i == find_field_count ? 0 : i + 1;
        case key::up:
            return i == 1 ? find_field_count : i - 1;
        case key::esc:
            return 0;
        default:
            return i;
    }
}

std::uint32_t ticks_since(std::uint32_t start, std::uint32_t now) {
    return now >= start ? now - start : now + ticks_per_day - start;
}

/// Writes the labels and the pattern's values into the form's window.
void draw_find_form(Context& ctx, Window& find_window) {
    window_print(ctx.console, find_window, " Msg:        To:\n           From:\n             Re:");
    ctx.console.set_attribute(ctx.colors.field_text);
    show_pattern_number(ctx);
    ctx.console.move_cursor(22, 3);
    ctx.console.put_text("%-30.30s", std::string(header_text(ctx.find_pattern.to)).c_str());
    ctx.console.move_cursor(22, 4);
    ctx.console.put_text("%-30.30s", std::string(header_text(ctx.find_pattern.from)).c_str());
    ctx.console.move_cursor(22, 5);
    ctx.console.put_text("%-37.36s", std::string(header_text(ctx.find_pattern.re)).c_str());
}

/// Runs the form on find_pattern; returns the key that ended it, 27 when given up.
KeyCode enter_find_criteria(Context& ctx) {
    show_status(ctx.console, "Enter search criteria or press ESC to exit");
    set_cursor_visible(ctx.console, true);
    ctx.field.form_accepted = false;
    ctx.console.set_attribute(ctx.colors.field_text);
    KeyCode key = key::esc;
    for (int field = 1; field != 0; field = next_field(field, key))
        key = edit_find_field(ctx, field - 1);
    set_cursor_visible(ctx.console, false);
    show_status(ctx.console);
    return key;
}

}  // namespace

void show_not_found(Console& console) {
    auto notice = open_window(console, not_found_frame, not_found_looks);
    window_print(console, *notice, "  Not Found");
    ring_bell(console);
    // Elapsed ticks, not a target count, so that midnight's return to 0 ends it on time too.
    const std::uint32_t start = console.platform().tick_count();
    while (ticks_since(start, console.platform().tick_count()) <= not_found_ticks)
        console.delay_ms(pause_step_ms);
    close_window(console, std::move(notice));
}

void find_message(Context& ctx) {
    if (ctx.list.top_message == 0) return beep(ctx.console);
    auto find_window = open_window(ctx.console, find_window_frame, find_window_looks);
    draw_find_form(ctx, *find_window);
    std::uint16_t found = 0;
    while (enter_find_criteria(ctx) != key::esc) {
        found = search_messages(ctx, ctx.find_pattern);
        if (found != 0) break;
        show_not_found(ctx.console);
    }
    close_window(ctx.console, std::move(find_window));
    if (found != 0 && found != ctx.list.current_message) show_list_from(ctx, found);
}
