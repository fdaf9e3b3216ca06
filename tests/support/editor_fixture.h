#pragma once
// A shown body window like the message forms', a 30 x 68 grid with guard bytes around it,
// and ways to run the editor on it with scripted keys and read the grid back.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

#include "editor/edit_text.h"
#include "editor/edit_text_internal.h"
#include "editor/editor_state.h"
#include "screen/keys.h"
#include "screen/window.h"
#include "support/screen_fixture.h"

constexpr int editor_lines = 30;
constexpr int editor_width = 68;
constexpr int editor_cells = editor_lines * editor_width;

struct EditorGrid {
    static constexpr int guard = 64;
    static constexpr std::uint8_t guard_byte = 0xA5;
    std::array<std::uint8_t, editor_cells + 2 * guard> storage{};
    std::uint8_t* cells = storage.data() + guard;

    EditorGrid() {
        storage.fill(guard_byte);
        std::memset(cells, ' ', editor_cells);
    }
    // Copies keep pointing into their own storage.
    EditorGrid(const EditorGrid& other) : storage(other.storage) {}
    EditorGrid& operator=(const EditorGrid& other) {
        storage = other.storage;
        return *this;
    }
    bool guards_intact() const {
        for (int i = 0; i < guard; ++i)
            if (storage[i] != guard_byte || storage[guard + editor_cells + i] != guard_byte)
                return false;
        return true;
    }
    void put(int line, int col, std::string_view text) {
        std::memcpy(cells + line * editor_width + col, text.data(), text.size());
    }
    /// A line's characters without its trailing blanks.
    std::string line(int l) const {
        std::string text(reinterpret_cast<const char*>(cells + l * editor_width), editor_width);
        return text.substr(0, text.find_last_not_of(' ') + 1);
    }
};

struct EditorTest : ScreenTest {
    EditorGrid grid;
    std::unique_ptr<Window> body;
    Window text_area;  // the copy handed to the editor: left + 1, width - 3
    std::unique_ptr<EditorState> state;

    EditorTest() {
        body = open_window(console, 4, 6, 76, 20, nullptr, 0, border_hung, 0x0A, 0x02);
        text_area = *body;
        text_area.left += 1;
        text_area.width -= 3;
        fresh_state();
    }
    ~EditorTest() override { EXPECT_TRUE(grid.guards_intact()); }

    EditorState& fresh_state(int mode = write_mode) {
        state = std::make_unique<EditorState>(console, text_area, grid.cells, editor_cells);
        state->edit_mode = mode;
        return *state;
    }
    /// Puts the cursor on a grid line and column, the view scrolled as little as needed.
    void at(int line, int col) {
        EditorState& s = *state;
        s.top_line = line < s.visible_rows ? 0 : std::min(line, s.line_count - s.visible_rows);
        s.cursor_row = line - s.top_line;
        s.cursor_col = col;
    }
    /// Runs the editor's key loop on the current state with the keys and a final Esc.
    void run(std::initializer_list<KeyCode> keys) {
        platform.push_keys(keys);
        platform.push_key(key::esc);
        run_editor(*state);
    }
    void run_text(std::string_view text) {
        platform.push_text(text);
        platform.push_key(key::esc);
        run_editor(*state);
    }
    int cursor_line() const { return state->cursor_line(); }
    int cursor_col() const { return state->cursor_col; }
    /// A text-area row (0-based) as the console shows it.
    std::string shown_row(int r) const { return row(7 + r, 6, editor_width); }
};
