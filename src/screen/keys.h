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
constexpr KeyCode shift_tab = 271;
constexpr KeyCode f1 = 315;
constexpr KeyCode f2 = 316;
constexpr KeyCode f3 = 317;
constexpr KeyCode f4 = 318;
constexpr KeyCode f10 = 324;
constexpr KeyCode home = 327;
constexpr KeyCode up = 328;
constexpr KeyCode pgup = 329;
constexpr KeyCode left = 331;
constexpr KeyCode right = 333;
constexpr KeyCode end = 335;
constexpr KeyCode down = 336;
constexpr KeyCode pgdn = 337;
constexpr KeyCode ins = 338;
constexpr KeyCode del = 339;
constexpr KeyCode ctrl_left = 371;
constexpr KeyCode ctrl_right = 372;
constexpr KeyCode ctrl_end = 373;
constexpr KeyCode ctrl_pgdn = 374;
constexpr KeyCode ctrl_home = 375;
constexpr KeyCode ctrl_pgup = 388;
}  // namespace key
