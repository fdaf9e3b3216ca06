#pragma once
// View: the current message's header in a small framed window and its text below it, moved
// through with the editor in view mode. Also the two joined windows that composition shares.
#include <cstdint>
#include <memory>

#include "editor/edit_text.h"
#include "messages/context.h"
#include "screen/window.h"

/// The header window's frame: columns 4 to 76, rows 2 to 6.
constexpr Rect header_window_frame{4, 2, 76, 6};
/// Where the three header lines are shown or entered: columns 5 to 75, rows 3 to 5.
constexpr Rect header_area = header_window_frame.interior();
// Both windows keep these attributes on a colour and on a monochrome screen.
constexpr std::uint8_t message_border_attr = 0x0A;
constexpr std::uint8_t message_interior_attr = 0x02;

/// The header window, double frame.
std::unique_ptr<Window> open_header_window(Console& console);
/// The body window, columns 4 to 76, rows 6 to 20; opened after the header window, its top
/// line divides the two into one box.
std::unique_ptr<Window> open_body_window(Console& console);

enum class ViewEnd { closed, reply };

/// Shows the current message; beeps when the base holds none. Right and Left show the next
/// and the previous message, `<` the one the shown message answers and `>` goes back along
/// those (a beep where there is none). On Esc, or on R, which asks for a Reply to the
/// message shown (`reply`), the list's current message is the one last shown, its page
/// drawn from it when it moved. Changes nothing in the base.
ViewEnd view_message(Context& ctx);
/// Reads message n's header and fills the grid with its text; false when the header was cut
/// short (the grid is then empty).
bool read_message(Context& ctx, unsigned n, MessageHeader& header, TextGrid& grid);
/// Runs the editor (mode view_mode or write_mode) on ctx.grid inside the open body window;
/// the key that ended it.
KeyCode edit_body(Context& ctx, const Window& body_window, int mode,
                  const EditorExtras& extras = {});
