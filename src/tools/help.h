#pragma once
// The main screen's help: five fixed pages in a framed window, paged with PgDn and PgUp
// (or Down and Up) and left with Esc.
#include "screen/console.h"

/// The whole Help command: opens the window, pages, and puts the screen back on Esc.
void show_help(Console& console);
