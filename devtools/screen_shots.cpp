// screen_shots BASE_DIR OUT_DIR: runs scripted sessions of the program on the message base in
// BASE_DIR and writes the screen each one ends on as an SVG picture into OUT_DIR: the cells
// in the VGA palette, the code page 437 glyphs as Unicode text in a monospace font (blink is
// not shown). A session whose operation the program does not offer (its first key beeps or
// changes nothing) is skipped with a note.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "messages/context.h"
#include "screen/cp437.h"
#include "screen/scripted_platform.h"
#include "shell/menu_loop.h"
#include "shell/startup.h"

namespace {

// --- the sessions ---

struct Shot {
    const char* file;
    const char* what;  // the operation, for the note when it is missing
    int lead;          // the list keys before the operation's first key
    std::vector<KeyCode> keys;
};

std::vector<KeyCode> text_keys(std::string_view text) {
    return {text.begin(), text.end()};
}

std::vector<KeyCode> joined(std::initializer_list<std::vector<KeyCode>> parts) {
    std::vector<KeyCode> keys;
    for (const auto& part : parts) keys.insert(keys.end(), part.begin(), part.end());
    return keys;
}

// Add: the header form filled in, a few words typed in the editor.
std::vector<KeyCode> add_and_type() {
    return joined({{'A'},
                   text_keys("ALL"),
                   {key::enter},
                   text_keys("Swap meet on Saturday"),
                   {key::enter, 'N'},
                   text_keys("The swap meet is on Saturday at ten, in the church hall."),
                   {key::enter},
                   text_keys("Bring your old modems!")});
}

std::vector<Shot> shots() {
    return {
        {"main.svg", "the main screen", 2, {key::down, key::down}},
        {"viewer.svg", "View", 2, {key::down, key::down, 'V'}},
        {"editor-help.svg", "Add", 0, joined({add_and_type(), {key::f1}})},
        {"action-menu.svg", "Add", 0, joined({add_and_type(), {key::esc}})},
    };
}

struct SessionEnd {};

struct Outcome {
    ScreenCells screen{};
    bool available = true;
};

// Runs the program with the shot's keys and keeps the screen it shows when they run out. The
// operation's first key must neither beep nor leave the screen as it was.
Outcome run_session(const std::string& base_dir, const Shot& shot) {
    ScriptedPlatform platform;
    Context ctx(platform);
    std::string error;
    if (!start_program(ctx, base_dir.c_str(), error)) throw std::runtime_error(error);
    for (KeyCode key : shot.keys) platform.push_key(key);
    const std::size_t operation_key = static_cast<std::size_t>(shot.lead);
    std::size_t read = 0;  // keys read so far; the frame now presented follows the last
    int beeps_before = 0;
    ScreenCells screen_before{};
    Outcome outcome;
    auto check_operation = [&] {
        if (read == operation_key) {
            beeps_before = platform.beeps();
            screen_before = platform.screen();
        } else if (read == operation_key + 1 && operation_key < shot.keys.size()) {
            outcome.available =
                platform.beeps() == beeps_before && platform.screen() != screen_before;
        }
    };
    platform.on_key = [&](KeyCode) {
        check_operation();
        ++read;
    };
    platform.on_keys_exhausted = [&]() -> KeyCode {
        check_operation();
        outcome.screen = platform.screen();
        throw SessionEnd{};
    };
    try {
        run_menu_loop(ctx);
    } catch (const SessionEnd&) {
    }
    close_message_base(ctx.base);
    return outcome;
}

// --- the picture ---

constexpr const char* vga_palette[16] = {
    "#000000", "#0000AA", "#00AA00", "#00AAAA", "#AA0000", "#AA00AA", "#AA5500", "#AAAAAA",
    "#555555", "#5555FF", "#55FF55", "#55FFFF", "#FF5555", "#FF55FF", "#FFFF55", "#FFFFFF"};
constexpr int cell_width = 9;
constexpr int cell_height = 18;
constexpr int font_size = 15;

void append_glyph(std::string& out, std::uint8_t byte) {
    const char32_t glyph = cp437_glyph(byte);
    if (glyph == U'&') {
        out += "&amp;";
    } else if (glyph == U'<') {
        out += "&lt;";
    } else if (glyph == U'>') {
        out += "&gt;";
    } else {
        append_utf8(out, glyph == 0 ? U' ' : glyph);
    }
}

int background(const Cell& cell) {
    return (cell.attr >> 4) & 0x07;  // bit 7 is blink, not shown
}
int foreground(const Cell& cell) {
    return cell.attr & 0x0F;
}

// One row: a rectangle for each run of one background, a text for each run of one colour.
void append_row(std::string& svg, const ScreenCells& cells, int row) {
    const Cell* line = &cells[row * screen_columns];
    const int y = row * cell_height;
    for (int start = 0; start < screen_columns;) {
        int end = start;
        while (end < screen_columns && background(line[end]) == background(line[start])) ++end;
        svg += "<rect x=\"" + std::to_string(start * cell_width) + "\" y=\"" + std::to_string(y) +
               "\" width=\"" + std::to_string((end - start) * cell_width) + "\" height=\"" +
               std::to_string(cell_height) + "\" fill=\"" + vga_palette[background(line[start])] +
               "\"/>\n";
        start = end;
    }
    for (int start = 0; start < screen_columns;) {
        int end = start;
        while (end < screen_columns && foreground(line[end]) == foreground(line[start])) ++end;
        svg += "<text x=\"" + std::to_string(start * cell_width) + "\" y=\"" +
               std::to_string(y + cell_height - 4) + "\" textLength=\"" +
               std::to_string((end - start) * cell_width) +
               "\" lengthAdjust=\"spacingAndGlyphs\" fill=\"" +
               vga_palette[foreground(line[start])] + "\">";
        for (int i = start; i < end; ++i) append_glyph(svg, line[i].ch);
        svg += "</text>\n";
        start = end;
    }
}

std::string render_svg(const ScreenCells& cells) {
    const int width = screen_columns * cell_width;
    const int height = screen_rows * cell_height;
    std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(width) +
                      "\" height=\"" + std::to_string(height) + "\" viewBox=\"0 0 " +
                      std::to_string(width) + " " + std::to_string(height) + "\">\n";
    svg +=
        "<g font-family=\"'DejaVu Sans Mono', 'Liberation Mono', Consolas, monospace\" "
        "font-size=\"" +
        std::to_string(font_size) + "\" xml:space=\"preserve\">\n";
    for (int row = 0; row < screen_rows; ++row) append_row(svg, cells, row);
    svg += "</g>\n</svg>\n";
    return svg;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: screen_shots BASE_DIR OUT_DIR\n");
        return 2;
    }
    try {
        const std::filesystem::path out_dir = argv[2];
        std::filesystem::create_directories(out_dir);
        for (const Shot& shot : shots()) {
            const Outcome outcome = run_session(argv[1], shot);
            if (!outcome.available) {
                std::printf("skipped %s: %s is not available\n", shot.file, shot.what);
                continue;
            }
            std::ofstream(out_dir / shot.file, std::ios::binary) << render_svg(outcome.screen);
            std::printf("wrote %s\n", (out_dir / shot.file).c_str());
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "screen_shots: %s\n", e.what());
        return 1;
    }
    return 0;
}
