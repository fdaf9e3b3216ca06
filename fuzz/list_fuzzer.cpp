// The message list on an arbitrary header file and key sequence: the list keys and the two
// marks keep the list state in range, every list row on the screen is the 76-cell row of its
// record on disk (columns 3 to 78, the marks in 76 and 78), the bar stands on the current
// row, and the frame and the fixed rows around the list are never drawn over.
//
// Input: a key count, that many key bytes, two bytes for a header file length in records
// (times two; 0 for none: the records given make the file), then the header records.
#include <algorithm>
#include <cstring>

#include "fuzz/fuzz_main_screen.h"
#include "fuzz/fuzz_support.h"
#include "messages/context.h"
#include "messages/message_list.h"
#include "messages/message_list_internal.h"
#include "screen/scripted_platform.h"

namespace {

constexpr KeyCode list_keys[] = {key::down, key::up, key::home, key::end, key::pgup, key::pgdn};
constexpr int mark_private_key = -1;
constexpr int mark_deleted_key = -2;

// The key a byte stands for: mostly the list keys, now and then a mark.
int key_for(std::uint8_t byte) {
    if (byte % 8 == 6) return mark_deleted_key;
    if (byte % 8 == 7) return mark_private_key;
    return list_keys[byte % 8];
}

bool frame_cell(int column, int row) {
    return row < list_first_row || row > list_last_row || column < list_left ||
           column >= list_left + list_width;
}

void check_state(const ListState& s, std::uint16_t count) {
    if (count == 0) {
        FUZZ_CHECK(s.top_message == 0 && s.current_message == 0);
        return;
    }
    FUZZ_CHECK(s.top_message >= 1 && s.top_message <= s.current_message);
    FUZZ_CHECK(s.current_message <= count);
    FUZZ_CHECK(s.current_row == s.current_message - s.top_message + list_first_row);
    FUZZ_CHECK(s.current_row >= list_first_row && s.current_row <= list_last_row);
}

void check_rows(MessageList l) {
    const unsigned count = l.base.message_count;
    for (int row = list_first_row; row <= list_last_row; ++row) {
        const unsigned message = l.state.top_message + unsigned(row - list_first_row);
        if (l.state.top_message == 0 || message > count) continue;
        HeaderBytes record;
        FUZZ_CHECK(read_header(l.base, message, record));
        char text[list_width + 8];
        std::memset(text, 0x5A, sizeof text);
        format_list_row(record.data(), text);
        FUZZ_CHECK(std::strlen(text) == list_width);
        FUZZ_CHECK(text[list_width + 1] == 0x5A);
        FUZZ_CHECK(text[73] == ((record[8] & MSG_PRIVATE) ? 'P' : ' '));
        FUZZ_CHECK(text[75] == ((record[8] & MSG_DELETED) ? 'D' : ' '));
        const bool bar = row == l.state.current_row;
        for (int i = 0; i < list_width; ++i) {
            const Cell cell = l.console.cell(list_left + i, row);
            FUZZ_CHECK(cell.ch == static_cast<std::uint8_t>(text[i]));
            FUZZ_CHECK(cell.attr == (bar ? l.colors.list_bar : l.colors.list_text));
        }
    }
}

void check_frame(const Console& console, const ScreenCells& before) {
    for (int row = 1; row <= screen_rows; ++row)
        for (int column = 1; column <= screen_columns; ++column)
            if (frame_cell(column, row))
                FUZZ_CHECK(console.cell(column, row) ==
                           before[(row - 1) * screen_columns + column - 1]);
}

void press(MessageList l, int k) {
    if (k == mark_deleted_key) return toggle_mark(l, MSG_DELETED, 'D', 78);
    if (k == mark_private_key) return toggle_mark(l, MSG_PRIVATE, 'P', 76);
    FUZZ_CHECK(handle_list_key(l, static_cast<KeyCode>(k)));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput in(data, size);
    std::size_t key_count = 0;
    const std::uint8_t* keys = in.take(in.byte(), key_count);
    const std::size_t records = in.u16() * std::size_t{2};  // up to 131,070: past the last
    std::size_t header_size = 0;
    const std::uint8_t* headers = in.rest(header_size);
    MemoryBase memory(headers, header_size, nullptr, 0, records);
    const std::size_t file_records = std::max(records, header_size / header_record_size);
    FUZZ_CHECK(memory.base.message_count == std::min<std::size_t>(file_records, max_message_count));

    ScriptedPlatform platform;
    Context ctx(platform);
    show_main_screen(ctx, memory.base);
    MessageList list = message_list(ctx);
    const ScreenCells first_screen = ctx.console.cells();

    check_state(ctx.list, ctx.base.message_count);
    check_rows(list);
    for (std::size_t i = 0; i < key_count; ++i) {
        press(list, key_for(keys[i]));
        check_state(ctx.list, ctx.base.message_count);
        check_rows(list);
        check_frame(ctx.console, first_screen);
    }
    return 0;
}
