/*
 * The state's two flags work together: refused_as_full concerns the current key, telling_full the
 * message on screen, so repeated refusals ring once.
 */
#include "editor/full_text.h"

#include "screen/services.h"

namespace {

constexpr const char* full_text_status = "The text is full";

}  // namespace

void refuse_as_full(EditorState& s) {
    s.refused_as_full = true;
    if (s.telling_full) return;
    // Saved only while the message is not up; a second save would keep the message itself.
    s.console.save_rect(1, status_row, screen_columns, status_row, s.status_before_full);
    show_status(s.console, full_text_status);
    ring_bell(s.console);
    s.telling_full = true;
}

void start_key_for_full_text(EditorState& s) {
    s.refused_as_full = false;
}

void end_key_for_full_text(EditorState& s) {
    if (!s.refused_as_full) stop_telling_full(s);
}

void stop_telling_full(EditorState& s) {
    if (!s.telling_full) return;
    s.console.restore_rect(1, status_row, screen_columns, status_row, s.status_before_full);
    s.telling_full = false;
}
