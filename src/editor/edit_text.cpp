/*
 * Runs the editor's key loop over the caller's grid, which is changed in place. Each key is looked
 * up in tables of commands: view mode uses the navigation table alone, write mode adds the editing
 * table and then typing. In write mode the place before the key and the grid after it go to the
 * undo record. Blanks queued by a tab pass through the same loop as keys from the keyboard.
 */
#include "editor/edit_text.h"

#include <algorithm>
#include <array>

#include "editor/commands.h"
#include "editor/display.h"
#include "editor/edit_text_internal.h"
#include "editor/editor_dialogs.h"
#include "editor/editor_state.h"
#include "editor/full_text.h"
#include "editor/quote.h"
#include "editor/reformat.h"
#include "screen/services.h"

namespace {

using Command = void (*)(EditorState&);

struct KeyCommand {
    KeyCode key;
    Command run;
};

void page_up(EditorState& s) {
    // From the top row every cursor_up scrolls, so the view moves a full page, or less near the
    // start of the grid.
    s.cursor_row = 0;
    for (int i = 0; i < s.visible_rows; ++i) cursor_up(s);
}

void page_down(EditorState& s) {
    // From the bottom row every cursor_down scrolls; at the end of the grid the view stays, yet
    // the cursor still goes to the top row.
    s.cursor_row = s.visible_rows - 1;
    for (int i = 0; i < s.visible_rows; ++i) cursor_down(s);
    s.cursor_row = 0;
}

// Navigation keys act in both modes; in view mode Up and Down move the band itself.
const std::array<KeyCommand, 8> navigation_keys{{
    {key::up,
     [](EditorState& s) {
         // With the cursor on the edge row, one key press scrolls at once instead of first walking
         // a cursor across the view.
         if (s.edit_mode == view_mode) s.cursor_row = 0;
         cursor_up(s);
     }},
    {key::down,
     [](EditorState& s) {
         if (s.edit_mode == view_mode) s.cursor_row = s.visible_rows - 1;
         cursor_down(s);
     }},
    {key::pgup, page_up},
    {key::pgdn, page_down},
    {key::ctrl_pgup, [](EditorState& s) { s.cursor_row = 0; }},
    {key::ctrl_pgdn, [](EditorState& s) { s.cursor_row = s.visible_rows - 1; }},
    {key::ctrl_home,
     [](EditorState& s) {
         s.top_line = s.cursor_row = s.cursor_col = 0;
         redraw_view(s);
     }},
    {key::ctrl_end,
     [](EditorState& s) {
         go_to_text_end(s);
         redraw_view(s);
     }},
}};

const std::array<KeyCommand, 18> editing_keys{{
    {key::backspace, backspace},
    {key::tab, tab_forward},
    {key::enter, enter},
    {key::shift_tab, tab_back},
    {key::f1, show_editor_help},
    {key::f2, [](EditorState& s) { reformat_paragraph(s, 0, s.cursor_row); }},
    {key::f3,
     [](EditorState& s) {
         delete_word(s);
         // delete_word closes up only the cursor's line; this lets words from below fill the gap.
         auto_reformat(s, s.cursor_col, s.cursor_row);
     }},
    {key::f4, delete_line},
    {key::f5, insert_quote},
    {key::f10, confirm_erase},
    {key::home, [](EditorState& s) { s.cursor_col = 0; }},
    {key::left, [](EditorState& s) { move_left(s); }},
    {key::right, cursor_right},
    {key::end, end_of_line},
    {key::ins, toggle_insert},
    {key::del, delete_char},
    {key::ctrl_left, word_left},
    {key::ctrl_right, word_right},
}};

template <std::size_t N>
bool run_key(const std::array<KeyCommand, N>& table, EditorState& s, KeyCode k) {
    // A key missing from the table is reported, not treated as an error, so the caller can try the
    // next table or type it.
    const auto found =
        std::find_if(table.begin(), table.end(), [k](const KeyCommand& c) { return c.key == k; });
    if (found == table.end()) return false;
    found->run(s);
    return true;
}

KeyCode next_key(EditorState& s) {
    if (s.pending_blanks > 0) {
        --s.pending_blanks;
        return key::space;
    }
    return read_key(s.console);
}

std::span<std::uint8_t> grid_cells(EditorState& s) {
    return {s.grid, static_cast<std::size_t>(s.cell_count())};
}

void start_editing(EditorState& s) {
    s.console.set_attribute(s.window.interior_attr);
    find_text_end(s);  // first, so that the NULs behind a loaded text show as blanks
    // Undo starts from the grid after its trailing NULs became blanks, so that cleanup is not part
    // of a later change.
    s.undo.start(grid_cells(s));
    redraw_view(s);
}

// The printable ASCII characters and every character of the upper half of code page 437
// (the decoder hands a typed é over as its byte, 0x82).
bool is_typed_char(KeyCode k) {
    // The upper limit also keeps the cast to one byte in run_write_key from turning a larger key
    // code into a character.
    return k >= 32 && k <= 255 && k != 127;
}

/// Alt-Backspace: the last change taken back, the cursor where it was; the bell when none.
void undo_change(EditorState& s) {
    const std::optional<EditPlace> place = s.undo.take_back(grid_cells(s));
    if (!place) {
        ring_bell(s.console);
        return;
    }
    s.top_line = place->top_line;
    s.cursor_row = place->cursor_row;
    s.cursor_col = place->cursor_col;
    // Restored rather than scanned for, since a typed blank can be the end of the text and
    // find_text_end would pass over it.
    s.text_end = place->text_end;
    redraw_view(s);
}

/// A key of write mode, then what it changed in the grid noted for undo.
void run_write_key(EditorState& s, KeyCode k) {
    // Returns before after_key, so taking a change back is not itself noted as a change.
    if (k == key::alt_backspace) return undo_change(s);
    // Taken before the command runs, because the command may move the cursor, the view and
    // text_end.
    const EditPlace before{s.top_line, s.cursor_row, s.cursor_col, s.text_end};
    bool typed = false;
    if (!run_key(navigation_keys, s, k) && !run_key(editing_keys, s, k) && is_typed_char(k)) {
        type_char(s, static_cast<std::uint8_t>(k));
        // Set even when type_char refused the character; queued tab blanks count as typed as well.
        typed = true;
    }
    s.undo.after_key(grid_cells(s), before, typed);
}

bool is_exit_key(const EditorState& s, KeyCode k) {
    return std::find(s.exit_keys.begin(), s.exit_keys.end(), k) != s.exit_keys.end();
}

}  // namespace

KeyCode edit_text(Console& console, const Window& window_copy, int edit_mode, std::uint8_t* grid,
                  int size, const EditorExtras& extras) {
    EditorState s(console, window_copy, grid, size);
    s.edit_mode = edit_mode;
    s.exit_keys = extras.exit_keys;
    s.quote_source = extras.quote_source;
    return run_editor(s);
}

KeyCode run_editor(EditorState& s) {
    // An unusable state ends as if Esc was pressed, before anything is drawn or changed.
    if (!s.usable()) return key::esc;
    start_editing(s);
    KeyCode k = key::esc;
    for (;;) {
        place_hardware_cursor(s);
        k = next_key(s);
        // Tested before the tables, so an exit key that also has a command ends the call and the
        // command does not run.
        if (k == key::esc || is_exit_key(s, k)) break;
        start_key_for_full_text(s);
        if (s.edit_mode == view_mode) {
            run_key(navigation_keys, s, k);
        } else {
            run_write_key(s, k);
        }
        end_key_for_full_text(s);
    }
    // The key that ends the loop skips end_key_for_full_text, so this is called once on the way
    // out.
    stop_telling_full(s);
    // The caller gets the cursor back in its overwrite shape, whatever mode the user left on.
    s.insert_mode = 0;
    set_edit_cursor_shape(s);
    return k;
}
