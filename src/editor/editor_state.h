#pragma once
// The state of one call of the editor: the caller's window and cells, the view band, the
// cursor, the typing mode and the tracked end of the text.
#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "editor/undo_log.h"
#include "screen/console.h"
#include "screen/window.h"

constexpr std::uint8_t blank = 0x20;

struct EditorState {
    EditorState(Console& console_in, const Window& window_in, std::uint8_t* grid_in, int size)
        : console(console_in), window(window_in), grid(grid_in) {
        line_width = window.width - 2;
        visible_rows = window.height - 2;
        line_count = line_width > 0 ? size / line_width : 0;
        scratch_in.resize(static_cast<std::size_t>(std::max(0, cell_count())));
        scratch_out.resize(scratch_in.size());
    }

    Console& console;
    const Window& window;  // a copy of a shown window describing the text area; never changed
    std::uint8_t* grid;    // the caller's cells, changed in place
    int edit_mode = 0;     // 0: view mode
    int line_width = 0;
    int visible_rows = 0;
    int line_count = 0;
    int top_line = 0;
    int cursor_row = 0;
    int cursor_col = 0;
    int insert_mode = 0;
    int text_end = 0;
    int pending_blanks = 0;
    int paragraph_first = 0;  // line numbers from 1 while a refill runs, else 0
    int paragraph_last = 0;
    // One screen row of cells, reused by every line drawn.
    std::array<Cell, screen_columns> row_buffer{};
    // While the status row says that the text is full: what the row held before, and whether
    // the key being handled was refused for want of room.
    bool telling_full = false;
    bool refused_as_full = false;
    std::array<Cell, screen_columns> status_before_full{};
    // The paragraph refill's copies of the grid, taken once for the call.
    std::vector<std::uint8_t> scratch_in;
    std::vector<std::uint8_t> scratch_out;
    // What the caller added to this call (edit_text's EditorExtras).
    std::span<const KeyCode> exit_keys;
    std::span<const std::string> quote_source;
    UndoLog undo;

    int cell_count() const { return line_count * line_width; }
    int last_cell() const { return cell_count() - 1; }
    int last_col() const { return line_width - 1; }
    int last_line() const { return line_count - 1; }
    int cursor_line() const { return top_line + cursor_row; }
    int cursor_offset() const { return cursor_line() * line_width + cursor_col; }
    std::uint8_t* line(int index) { return grid + index * line_width; }
    const std::uint8_t* line(int index) const { return grid + index * line_width; }
    std::uint8_t* cursor_line_cells() { return line(cursor_line()); }
    /// Whether the geometry is one the editor can work with.
    bool usable() const {
        return line_width >= 4 && line_width <= screen_columns && visible_rows >= 1 &&
               line_count >= visible_rows;
    }
};
