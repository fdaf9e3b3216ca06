/*
 * Shows the help pages in a window over the main screen and lets the operator page through them
 * until Esc. show_help opens the window and narrows output to a text area inside its frame,
 * browse_help turns keys into page numbers, and show_help_page paints one page with the prompt
 * that suits it. Page painting works in coordinates of that text area, so the area must be in
 * force first.
 */
#include "tools/help.h"

#include "screen/services.h"
#include "screen/window.h"
#include "tools/help_internal.h"
#include "version.h"

// One element per page, in reading order; the comma after a page's last literal ends it, and
// without it two pages would join into one. The text area is 60 columns by 15 rows and the prompt
// takes the last row, so a page has 14 lines at most, which BASIC OPERATION uses in full. A \x
// escape takes in every hex digit that follows, so the next character must not be one.
const std::array<std::string_view, help_page_count> help_pages{
    "                       PAPYRON " PAPYRON_VERSION
    "\n"
    "\n"
    "          Mail management for the system operator\n"
    "\n"
    "PAPYRON works on the message base that your communications\n"
    "program keeps in its Host Mode.  From one screen you can\n"
    "view, answer, add, delete, mark private, find and compress\n"
    "the messages left on your system.\n"
    "\n"
    "Everything is done from the keyboard.  Choose Help or press\n"
    "F1 on the main screen to come back to these pages.",

    "\n"
    "PAPYRON is a mail management system for messages created in\n"
    "the Host Mode of your communications program.\n"
    "With it you can easily review and manipulate electronic\n"
    "mail left on your system.\n"
    "\n"
    "(The host program's message files are read and changed in\n"
    "place, so both programs always work on the same mail.)\n"
    "\n"
    "Assign PAPYRON to one of your communications program's hot\n"
    "keys for quick and easy access to your mail.",

    "                     BASIC OPERATION\n"
    "\n"
    "Use the \x1B and \x1A keys to select an operation from the\n"
    "menu at the top of the screen.  Press Enter to activate the\n"
    "selection.  You can also activate any menu selection by\n"
    "pressing the first letter of the selection.\n"
    "\n"
    "The other cursor keys allow you to select a message on\n"
    "which the operation is to take place:\n"
    "\n"
    "    HOME = First message      UP   = Previous message\n"
    "    END  = Last message       DOWN = Next message\n"
    "                 PGUP = Previous page\n"
    "                 PGDN = Next page",

    "                    MENU SELECTIONS\n"
    "\n"
    "HELP     - Shows these help screens.\n"
    "VIEW     - Displays the highlighted message.\n"
    "REPLY    - Adds a message in reply to the highlighted\n"
    "           message.\n"
    "ADD      - Adds a new message.\n"
    "DELETE   - Marks or unmarks a message for deletion.\n"
    "PRIVATE  - Marks or unmarks a message as private.\n"
    "FIND     - Looks for a message based on given criteria.\n"
    "COMPRESS - Removes deleted messages from the files.\n"
    "QUIT     - Exits PAPYRON.",

    "\n"
    "\n"
    "A note on keyboards: in the message editor, Scroll Lock\n"
    "switches the automatic reformat of paragraphs on and off.\n"
    "Where your terminal has no Scroll Lock key, F12 stands\n"
    "for it.\n"
    "\n"
    "Thank you for using PAPYRON.  Press ESC to return to the\n"
    "main menu.",

    "                 READING AND ANSWERING\n"
    "\n"
    "While a message is shown:\n"
    "    \x1A = Next message            \x1B = Previous message\n"
    "    R = Reply to this message\n"
    "    < = The message this one answers\n"
    "    > = Back to the message before <\n"
    "\n"
    "While writing:\n"
    "    F5            = Quote the answered message (Reply)\n"
    "    Alt-Backspace = Take back the last change\n"
    "\n"
    "Letters such as \x82, \x81, \xA4 and \xE1, and signs such as \x9C\n"
    "and \xAB, can be typed in the editor and in the forms.",
};

namespace {

constexpr std::uint8_t help_text_attr = 0x3F;   // bright white on cyan
constexpr std::uint8_t help_frame_attr = 0x30;  // black on cyan: frame, title and prompt
constexpr Rect help_window_frame{9, 4, 71, 20};
constexpr WindowLooks help_window_looks{" HELP ", help_frame_attr, border_double, help_frame_attr,
                                        help_text_attr};
// The pages stand one column in from the frame's interior: a blank margin on the left.
constexpr Rect help_text_area{11, 5, 70, 19};

// The first and last pages name only the paging key that leads somewhere from there.
std::string_view prompt_for(int page) {
    if (page == 0) return "Press PGDN or ESC";
    if (page == help_page_count - 1) return "Press PGUP or ESC";
    return "Press PGDN, PGUP, or ESC";
}

}  // namespace

// Page must be from 0 to help_page_count - 1; it is not checked here. The attribute is set before
// the clear so that the blanks get the page's background, and the clear also removes a longer
// page's leftover lines.
void show_help_page(Console& console, int page) {
    console.set_attribute(help_text_attr);
    console.clear_window();
    console.move_cursor(1, 1);
    console.put_string(help_pages[static_cast<std::size_t>(page)]);
    // The prompt ends one column short of the area's bottom-right cell, so nothing scrolls.
    const std::string_view prompt = prompt_for(page);
    console.set_attribute(help_frame_attr);
    // "Press PGDN or ESC" has 17 characters, so it starts at column 60 - 17 = 43 and ends at 59.
    console.move_cursor(help_text_area.width() - static_cast<int>(prompt.size()),
                        help_text_area.height());
    console.put_string(prompt);
}

namespace {

/// The page loop inside the help window; returns on Esc.
void browse_help(Console& console) {
    int page = 0;
    show_help_page(console, page);
    for (;;) {
        const KeyCode key = read_key(console);
        if (key == key::esc) return;
        const bool back = key == key::up || key == key::pgup;
        const bool forward = key == key::down || key == key::pgdn;
        // Pages do not wrap: going back from the first or forward from the last falls through to
        // the beep, as does an unrelated key. The number changes before the call, so page is the
        // one on the screen.
        if (back && page > 0) {
            show_help_page(console, --page);
        } else if (forward && page < help_page_count - 1) {
            show_help_page(console, ++page);
        } else {
            beep(console);
        }
    }
}

}  // namespace

void show_help(Console& console) {
    // Noted before anything is drawn, and put back at the very end, so the caller goes on with the
    // attribute it had.
    const std::uint8_t noted = console.attribute();
    show_status(console);
    auto help_window = open_window(console, help_window_frame, help_window_looks);
    {
        // Keeps each page's clear and text off the frame and the blank left margin: row 1, column
        // 1 is now screen row 5, column 11. The scope lasts until the block ends, after the help
        // window is closed.
        const TextWindowScope text_area(console, help_text_area);
        browse_help(console);
        close_window(console, std::move(help_window));
    }
    console.set_attribute(noted);
}
