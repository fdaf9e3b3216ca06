#pragma once
// Start-up and shutdown: the video mode, the colour scheme, the message base, the main
// screen; and putting the screen back the way it was found.
#include <string>

#include "messages/context.h"

/// Where the message base is looked for: in the directory given, alone; when none is, in the
/// current directory, then in the one PCPLUS names (null or empty: none).
struct BasePlace {
    const char* pcplus = nullptr;
    std::string directory;
};

/// Everything before the menu loop. False, with a one-line reason, when the message files
/// can be neither opened nor created. A base it creates is told of once, with a key to go on.
bool start_program(Context& ctx, const BasePlace& place, std::string& error);
bool start_program(Context& ctx, const char* pcplus, std::string& error);
void shut_down_program(Context& ctx);
/// Start-up, the menu loop and shutdown; false (with the reason) when start-up failed.
bool run_program(Context& ctx, const BasePlace& place, std::string& error);
bool run_program(Context& ctx, const char* pcplus, std::string& error);
