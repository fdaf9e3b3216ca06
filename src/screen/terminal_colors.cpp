#include "screen/terminal_colors.h"

#include <array>

namespace {

// The nearest of the xterm-256 cube (levels 0, 95, 135, 175, 215, 255) and grey ramp to the
// VGA text palette; brown is #AA5500, not the dark yellow of other palettes.
constexpr std::array<int, 16> vga_in_xterm256 = {
    16,   // black         #000000
    19,   // blue          #0000AA -> #0000AF
    34,   // green         #00AA00 -> #00AF00
    37,   // cyan          #00AAAA -> #00AFAF
    124,  // red           #AA0000 -> #AF0000
    127,  // magenta       #AA00AA -> #AF00AF
    130,  // brown         #AA5500 -> #AF5F00
    248,  // light grey    #AAAAAA -> #A8A8A8
    240,  // dark grey     #555555 -> #585858
    63,   // light blue    #5555FF -> #5F5FFF
    83,   // light green   #55FF55 -> #5FFF5F
    87,   // light cyan    #55FFFF -> #5FFFFF
    203,  // light red     #FF5555 -> #FF5F5F
    207,  // light magenta #FF55FF -> #FF5FFF
    227,  // yellow        #FFFF55 -> #FFFF5F
    231,  // white         #FFFFFF
};

// PC order is black, blue, green, cyan, red, magenta, brown, grey; ANSI order swaps red and
// blue, and yellow and cyan.
constexpr std::array<int, 8> pc_in_ansi = {0, 4, 2, 6, 1, 5, 3, 7};

// The backgrounds that eight-colour palettes show light: green, cyan, brown (as yellow), grey.
constexpr std::array<bool, 8> light_background = {false, false, true, true,
                                                  false, false, true, true};

}  // namespace

int xterm256_color(int pc_color) {
    return vga_in_xterm256[pc_color & 0x0F];
}

int ansi_color(int pc_color) {
    return pc_in_ansi[pc_color & 0x07];
}

EightColourText eight_colour_text(int pc_foreground, int pc_background) {
    const int hue = pc_foreground & 0x07;
    const int background = pc_background & 0x07;
    const bool bright = (pc_foreground & 0x08) != 0;
    if (!bright || hue != background) return {hue, bright};
    return light_background[background] ? EightColourText{0, false} : EightColourText{7, true};
}

MonochromeLook monochrome_look(std::uint8_t attribute) {
    const int foreground = attribute & 0x07;
    const int background = (attribute >> 4) & 0x07;
    MonochromeLook look;
    look.blink = (attribute & 0x80) != 0;
    if (background == 7 && foreground == 0) {
        look.reverse = true;
    } else if (background == 0 && foreground == 0) {
        look.invisible = (attribute & 0x08) == 0;
        look.bold = !look.invisible;
    } else {
        look.underline = foreground == 1 && background == 0;
        look.bold = (attribute & 0x08) != 0;
    }
    return look;
}
