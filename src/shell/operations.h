#pragma once
// The menu's operations, one per item, Help first and Quit last.
#include "messages/context.h"

using Operation = void (*)(Context&);

/// The operation of menu item i (0 Help ... 7 Compress); Quit has none.
Operation menu_operation(int item);
/// Whether the list position may change, so that the loop recomputes the bar's row after.
bool operation_moves_list(int item);
/// Whether the status row is blanked before the operation starts.
bool operation_blanks_status(int item);
/// Runs menu item i (not Quit) as the menu loop does: its item highlighted, the status row
/// blanked for the items that blank it, the bar's row recomputed after those that move the
/// list, and the page drawn afresh when another instance replaced the files meanwhile.
void run_menu_item(Context& ctx, int item);
