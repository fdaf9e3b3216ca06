/*
 * Each pop-up opens its window over the editor, waits for a key and closes the window before it
 * returns. Only a confirmed erase alters the text: the cells and positions are reset while the
 * window is still open, and the text area is drawn anew once it is gone.
 */
#include "editor/editor_dialogs.h"

#include <cstring>

#include "editor/display.h"
#include "screen/services.h"
#include "screen/window.h"

namespace {

const char* const erase_confirmation_text = " Erase text window...\n Are you sure? (Y/N) ";

const char* const editor_help_text =
    " Use these keys while editing:\n"
    "\n"
    " Home      - Beginning of line    Ctl-Right   - Move forward 1 word\n"
    " End       - End of line          Ctl-Left    - Move back 1 word\n"
    " Ins       - Toggle insert mode   Ctl-PgUp    - Top line of text\n"
    " Del       - Delete character     Ctl-PgDn    - Bottom line of text\n"
    " F1        - Help                 Ctl-Home    - Beginning of text\n"
    " F2        - Reformat paragraph   Ctl-End     - End of text\n"
    " F3        - Delete word          Tab         - Tab forward 4 chars\n"
    " F4        - Delete line          Shift-Tab   - Move back 4 chars\n"
    " F10       - Clear all text       Scroll Lock - Disable auto reformat\n"
    "                                  Esc         - Exit";

constexpr std::uint8_t erase_attr = 0x4E;  // yellow on red
constexpr Rect erase_window_frame{28, 11, 51, 14};
constexpr WindowLooks erase_window_looks{nullptr, erase_attr, border_double, erase_attr,
                                         erase_attr};

constexpr std::uint8_t help_frame_attr = 0x30;  // black on cyan: frame, title and prompt
constexpr std::uint8_t help_text_attr = 0x3F;   // bright white on cyan
// Rows 7 to 20 leave twelve rows inside the border, exactly the lines of editor_help_text; another
// help line needs a taller frame.
constexpr Rect help_window_frame{4, 7, 76, 20};
constexpr WindowLooks help_window_looks{"EDITOR HELP", help_frame_attr, border_double,
                                        help_frame_attr, help_text_attr};
// The prompt stands on the frame's bottom line.
constexpr int help_prompt_column = 27;

// The positions return to zero together with the cells, so that neither the cursor nor text_end
// points into text that is gone.
void erase_text(EditorState& s) {
    std::memset(s.grid, blank, static_cast<std::size_t>(s.cell_count()));
    s.top_line = 0;
    s.cursor_row = 0;
    s.cursor_col = 0;
    s.text_end = 0;
    s.paragraph_first = 0;
    s.paragraph_last = 0;
}

}  // namespace

void confirm_erase(EditorState& s) {
    auto window = open_window(s.console, erase_window_frame, erase_window_looks);
    window_print(s.console, *window, erase_confirmation_text);
    // Zero is none of the accepted answers, so at least one key is read.
    KeyCode answer = 0;
    while (answer != 'Y' && answer != 'N' && answer != key::esc) answer = read_key_upper(s.console);
    if (answer == 'Y') erase_text(s);
    close_window(s.console, std::move(window));
    // Closing brings back the old text's picture, so the redraw must come after it; with N or Esc
    // that picture is still right.
    if (answer == 'Y') redraw_view(s);
}

void show_editor_help(EditorState& s) {
    auto window = open_window(s.console, help_window_frame, help_window_looks);
    window_print(s.console, *window, editor_help_text);
    s.console.move_cursor(help_prompt_column, help_window_frame.bottom);
    s.console.set_attribute(help_frame_attr);
    s.console.put_string("Press any key to continue");
    // The key is dropped here, so the one that closes the help does not also act on the text.
    read_key(s.console);
    close_window(s.console, std::move(window));
}
