#pragma once
// The program's own services on top of the console: cursor visibility, keys, the two
// refusal signals, scrolling, rectangle copies relative to the text window, reading text
// back from the screen, recolouring a run of cells and the status row.
#include <cstdint>
#include <string>
#include <string_view>

#include "screen/console.h"

constexpr int status_row = 24;
constexpr std::uint8_t status_attribute = 0x70;

void set_cursor_visible(Console& console, bool visible);
int get_video_mode(Console& console);
/// 16 when the Scroll Lock toggle is on, else 0.
int scroll_lock_on(Console& console);
KeyCode read_key(Console& console);
/// As read_key, with a small letter returned as its capital: 'a' to 'z' as 'A' to 'Z', and
/// the code page 437 letters that have one as theirs (cp437_upper).
KeyCode read_key_upper(Console& console);
/// As read_key_upper, waiting at most the time; 0 when no key came.
KeyCode read_key_upper_within(Console& console, unsigned milliseconds);
/// The error tone: 40 Hz for 35 ms. The refusal of the menus, the list, forms and questions.
void beep(Console& console);
/// The console bell: the editor's refusal and the Not Found notice.
void ring_bell(Console& console);
void scroll_region_up(Console& console, int left, int top, int right, int bottom,
                      std::uint8_t fill);
void scroll_region_down(Console& console, int left, int top, int right, int bottom,
                        std::uint8_t fill);
/// As save_rect / restore_rect with coordinates relative to the active text window.
bool save_rect_relative(Console& console, int left, int top, int right, int bottom,
                        std::span<Cell> buffer);
bool restore_rect_relative(Console& console, int left, int top, int right, int bottom,
                           std::span<const Cell> buffer);
/// The characters of width cells from (column, row), relative, without trailing blanks.
std::string read_screen_text(Console& console, int row, int column, int width);
/// Recolours count cells from (x, y), screen coordinates, keeping their characters.
void paint_bar(Console& console, int x, int y, int count, std::uint8_t attribute);
/// Row 24 in black on grey with the text centred; no text gives a blank grey row.
void show_status(Console& console, std::string_view text = {});
