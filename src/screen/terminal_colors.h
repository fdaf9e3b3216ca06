#pragma once
// How a PC attribute byte looks in a terminal: the colours of a colour display, and the
// underline, bold and reverse of a monochrome one. Free of any terminal library.
#include <cstdint>

/// The xterm-256 colour nearest a PC colour (0-15) of the VGA palette.
int xterm256_color(int pc_color);
/// The ANSI colour (0-7) with the hue of a PC colour; the PC bright bit is not included.
int ansi_color(int pc_color);

/// The text of a PC colour pair on a terminal of eight colours, where the bright half of the
/// colours is the bold form of the dark half.
struct EightColourText {
    int foreground = 7;  // a PC colour, 0-7
    bool bold = false;
};

/// Bright text on the dark form of its own colour (yellow on brown, white on grey) would be
/// hard to read: it becomes black on the light backgrounds, bright white on the others.
EightColourText eight_colour_text(int pc_foreground, int pc_background);

/// A cell as the monochrome display showed it.
struct MonochromeLook {
    bool bold = false;
    bool underline = false;
    bool reverse = false;
    bool blink = false;
    bool invisible = false;  // black on black: nothing shows
};

MonochromeLook monochrome_look(std::uint8_t attribute);
