#pragma once
// Putting the terminal back when the program leaves without its destructors: on SIGTERM,
// SIGHUP, SIGINT, a crash or exit(). The bytes and modes are prepared in advance, because a
// signal handler can do little more than write them.
#include <string_view>

/// Saves the terminal's modes and takes the signals; before the terminal library starts, so
/// that it leaves these signals alone.
void start_emergency_restore();
/// From now on a signal, a crash or exit() writes the bytes and sets the saved modes.
void arm_emergency_restore(std::string_view bytes);
/// The program puts the terminal back itself: the signals go back to what they were.
void stop_emergency_restore();
