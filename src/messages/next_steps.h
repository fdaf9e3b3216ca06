#pragma once
// What the operator can do about a failure of the file layer, as the full-screen program
// says it: a sentence of its own after the file layer's words.
#include <string>

#include "msgbase/failure.h"

/// After a change of the files cut off between their renames: a start finishes it.
constexpr const char* restart_to_finish =
    "Quit and start the program again: it finishes the job then.";

/// The next step for a failure, as a sentence; empty when there is none to give.
std::string screen_next_step(const FileFailure& failure);
