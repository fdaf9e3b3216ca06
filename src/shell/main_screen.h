#pragma once
// The main screen: the menu bar on row 1, the MESSAGES frame on rows 2 to 23 with the
// column headings, the status row and the title line.
#include "messages/context.h"

constexpr int menu_items = 9;
constexpr const char* menu_text =
    "    Help   View   Reply   Add   Delete   Private   Find   Compress   Quit       ";
constexpr const char* menu_hot_letters = "HVRADPFCQ";
constexpr int menu_help = 0;
constexpr int menu_reply = 2;
constexpr int menu_quit = 8;

void draw_main_screen(Context& ctx);
/// Moves the menu highlight to item i (0-8); nothing when it is already there.
void highlight_menu_item(Context& ctx, int item);
