#pragma once
// The notice that a message could not be saved, with the reason in plain words.
#include <string>
#include <string_view>

#include "msgbase/failure.h"
#include "screen/color_scheme.h"
#include "screen/console.h"

/// The notice's first line: "Message not saved: " and the reason.
std::string notice_headline(const FileFailure& error);
/// Shows the notice in a framed window over the screen until a key is pressed, then puts
/// back what it covered.
void show_save_failure(Console& console, const ColorScheme& colors, const FileFailure& error);
