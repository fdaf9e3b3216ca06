#pragma once
// The words of the notice that a message could not be saved, and where it stands.
#include <string>

#include "messages/notice.h"
#include "msgbase/failure.h"
#include "screen/color_scheme.h"

/// The headline; under it the next step, when there is one; then "(writing FILE)" when a file
/// call failed (a blank line for a refusal).
std::string save_failure_text(const FileFailure& error);
/// Centred from row 10, fitted to its lines, in the colours of the action menu.
NoticeLook save_failure_look(const ColorScheme& colors);
