#pragma once
// The one notice of the program: a framed window that tells the operator in plain words what
// went wrong, with "Press any key" under the words, and waits for a key. Save, Compress and
// any later failure use it; each gives its words and its look.
#include <cstdint>
#include <string_view>

#include "screen/console.h"

/// Where a notice stands and how it is laid out.
struct NoticeLook {
    int top = 10;        // the frame's top row
    int width = 0;       // the frame's width, centred: the text runs from the margin to the frame
    int margin = 1;      // blank columns before the text; 0 width: fitted, the same on each side
    int least_rows = 3;  // rows inside the frame at the least
    bool gap_before_prompt = false;  // a blank row between the words and "Press any key"
    std::uint8_t attribute = 0x4F;
};

// The look of the notices about the message files (Compress, start-up): columns 6 to 75 from
// row 9, room for three lines of 66 characters and the key prompt, white on red.
constexpr NoticeLook warning_notice_look{.top = 9,
                                         .width = 70,
                                         .margin = 2,
                                         .least_rows = 5,
                                         .gap_before_prompt = true,
                                         .attribute = 0x4F};

/// Shows the text (lines separated by '\n', each wrapped at word boundaries to the window's
/// width) and "Press any key" in the window and on the status row; after one key puts back
/// what the window covered and blanks the status row. The window grows downwards as the
/// words need, and moves up when it would cover the status row.
void show_notice(Console& console, const NoticeLook& look, std::string_view text);
