#pragma once
// A notice that tells the operator in plain words what went wrong, and waits for a key.
#include <string_view>

#include "screen/console.h"

/// Shows the lines (separated by '\n') in a white-on-red window above the list, with
/// "Press any key" on the status row; closes it after one key and blanks the status row.
void show_failure_notice(Console& console, std::string_view lines);
