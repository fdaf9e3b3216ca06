// The editor on an arbitrary grid and key sequence, in write mode and in view mode, with
// Scroll Lock switched on and off between keys: before every key the cursor, the view band,
// the tracked text end and the paragraph bounds are in range, nothing is written outside the
// 2,040 cells (guard bytes on both sides), and view mode changes no character.
//
// Input: a flags byte (bit 0 write mode, bit 1 Scroll Lock at the start), a key count, that
// many key bytes, then the grid's cells (the rest of the grid blank).
#include <array>
#include <cstring>
#include <vector>

#include "editor/edit_text.h"
#include "editor/edit_text_internal.h"
#include "editor/editor_state.h"
#include "fuzz/fuzz_keys.h"
#include "fuzz/fuzz_support.h"
#include "screen/scripted_platform.h"
#include "screen/window.h"

namespace {

constexpr int lines = 30;
constexpr int width = 68;
constexpr int cells = lines * width;
constexpr int guard = 64;
constexpr std::uint8_t guard_byte = 0xA5;

void check_state(const EditorState& s) {
    FUZZ_CHECK(s.top_line >= 0 && s.top_line <= s.line_count - s.visible_rows);
    FUZZ_CHECK(s.cursor_row >= 0 && s.cursor_row < s.visible_rows);
    FUZZ_CHECK(s.cursor_col >= 0 && s.cursor_col < s.line_width);
    FUZZ_CHECK(s.text_end >= 0 && s.text_end <= s.cell_count());
    FUZZ_CHECK(s.pending_blanks >= 0 && s.pending_blanks <= 4);
    FUZZ_CHECK(s.paragraph_first == 0 && s.paragraph_last == 0);
}

bool guards_intact(const std::vector<std::uint8_t>& storage) {
    for (int i = 0; i < guard; ++i)
        if (storage[i] != guard_byte || storage[guard + cells + i] != guard_byte) return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput in(data, size);
    const std::uint8_t flags = in.byte();
    std::size_t key_count = 0;
    const std::uint8_t* key_bytes = in.take(in.byte(), key_count);
    std::vector<std::uint8_t> storage(cells + 2 * guard, guard_byte);
    std::uint8_t* grid = storage.data() + guard;
    std::memset(grid, ' ', cells);
    std::size_t text_size = 0;
    const std::uint8_t* text = in.take(cells, text_size);
    std::memcpy(grid, text, text_size);
    const std::vector<std::uint8_t> before(grid, grid + cells);

    ScriptedPlatform platform;
    platform.set_scroll_lock(flags & 2);
    Console console(platform);
    // The body window of the message forms, and the editor's copy of it.
    auto body = open_window(console, 4, 6, 76, 20, nullptr, 0, border_hung, 0x0A, 0x02);
    Window text_area = *body;
    text_area.left += 1;
    text_area.width -= 3;
    EditorState state(console, text_area, grid, cells);
    state.edit_mode = (flags & 1) ? write_mode : view_mode;

    play_keys(platform, keys_from(key_bytes, key_count), [&](std::size_t) {
        FUZZ_CHECK(guards_intact(storage));
        check_state(state);
    });
    run_editor(state);
    FUZZ_CHECK(guards_intact(storage));
    if (state.edit_mode == view_mode) {
        for (int p = 0; p < cells; ++p)  // only NULs may become blanks
            FUZZ_CHECK(grid[p] == before[p] || (before[p] == 0 && grid[p] == ' '));
    }
    close_window(console, std::move(body));
    return 0;
}
