#pragma once
// One key type for the whole program: a character code from 1 to 255, or 256 + the PC scan
// code for a key that has no character. No key is 0.
#include <cstdint>

using KeyCode = std::uint16_t;

namespace key {
constexpr KeyCode backspace = 8;
constexpr KeyCode tab = 9;
constexpr KeyCode enter = 13;
constexpr KeyCode esc = 27;
constexpr KeyCode space = 32;
constexpr KeyCode ctrl_at = 259;  // Ctrl-2 / Ctrl-Space: the PC's NUL key
constexpr KeyCode alt_backspace = 270;
constexpr KeyCode shift_tab = 271;
constexpr KeyCode f1 = 315;
constexpr KeyCode f2 = 316;
constexpr KeyCode f3 = 317;
constexpr KeyCode f4 = 318;
constexpr KeyCode f5 = 319;
constexpr KeyCode f6 = 320;
constexpr KeyCode f7 = 321;
constexpr KeyCode f8 = 322;
constexpr KeyCode f9 = 323;
constexpr KeyCode f10 = 324;
constexpr KeyCode home = 327;
constexpr KeyCode up = 328;
constexpr KeyCode pgup = 329;
constexpr KeyCode left = 331;
constexpr KeyCode keypad_5 = 332;  // the keypad's middle key with NumLock off
constexpr KeyCode right = 333;
constexpr KeyCode end = 335;
constexpr KeyCode down = 336;
constexpr KeyCode pgdn = 337;
constexpr KeyCode ins = 338;
constexpr KeyCode del = 339;
constexpr KeyCode shift_f1 = 340;  // to Shift-F10 at 349
constexpr KeyCode ctrl_f1 = 350;   // to Ctrl-F10 at 359
constexpr KeyCode alt_f1 = 360;    // to Alt-F10 at 369
constexpr KeyCode ctrl_left = 371;
constexpr KeyCode ctrl_right = 372;
constexpr KeyCode ctrl_end = 373;
constexpr KeyCode ctrl_pgdn = 374;
constexpr KeyCode ctrl_home = 375;
constexpr KeyCode ctrl_pgup = 388;
constexpr KeyCode f11 = 389;
constexpr KeyCode f12 = 390;  // never leaves the terminal layer: it flips the Scroll Lock
constexpr KeyCode ctrl_up = 397;
constexpr KeyCode ctrl_down = 401;
constexpr KeyCode ctrl_ins = 402;
constexpr KeyCode ctrl_del = 403;
}  // namespace key
