#pragma once
// Start-up and shutdown: the video mode, the colour scheme, the message base, the main
// screen; and putting the screen back the way it was found.
#include <string>

#include "messages/context.h"

/// Everything before the menu loop. False, with a one-line reason, when the message files
/// can be neither opened nor created.
bool start_program(Context& ctx, const char* pcplus, std::string& error);
void shut_down_program(Context& ctx);
/// Start-up, the menu loop and shutdown; false (with the reason) when start-up failed.
bool run_program(Context& ctx, const char* pcplus, std::string& error);
