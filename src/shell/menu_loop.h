#pragma once
// The main loop: one key at a time, the menu highlight, the list keys and the operations.
#include "messages/context.h"

/// Runs until the operator chooses Quit.
void run_menu_loop(Context& ctx);
