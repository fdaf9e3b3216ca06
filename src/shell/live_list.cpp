#include "shell/live_list.h"

#include "msgbase/base_lock.h"

namespace {

/// The last message the page has a row for.
unsigned page_end(const ListState& state) {
    return state.top_message + (list_page_rows - 1u);
}

void redraw_page(MessageList l) {
    draw_page(l, l.state.top_message);
    recompute_current_row(l.state);
    paint_list_bar(l);
}

/// The page drawn again from the files: a mark set or cleared by another program (a second
/// instance, papyron-util mark) shows, so that D or P here is pressed on what is on disk.
bool redraw_if_marks_changed(MessageList l) {
    if (l.state.top_message == 0) return false;
    const ScreenCells before = l.console.cells();
    redraw_page(l);
    return l.console.cells() != before;
}

}  // namespace

bool follow_the_base(MessageList l) {
    MessageBase& base = l.base;
    const std::uint16_t old_count = base.message_count;
    if (!follow_files_at_paths(base)) return false;
    if (redraw_if_replaced(l)) return true;  // moved or went: drawn afresh, clamped
    const std::uint16_t count = base.message_count;
    if (count == old_count) return redraw_if_marks_changed(l);
    if (count < old_count) {  // rows past the new end are on the screen
        redraw_page(l);
        return true;
    }
    if (l.state.top_message == 0) {
        l.state.top_message = l.state.current_message = 1;
        redraw_page(l);
        return true;
    }
    // A full page: the new rows lie below.
    if (old_count >= page_end(l.state)) return redraw_if_marks_changed(l);
    redraw_page(l);
    return true;
}
