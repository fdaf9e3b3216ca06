#pragma once
// The file layer's failures as papyron-util words them: the file layer's own words, and after
// them the next step, as a command to paste where there is one.
#include <string>

#include "msgbase/failure.h"
#include "msgbase/message_base.h"

/// What finishes a change of the files cut off between their renames: "start papyron, or
/// run 'papyron-util repair', to finish it"; for a restore's or a repair's own pair "start
/// papyron to finish it", which puts that pair in place byte for byte.
std::string finish_step(const MessageBase& base);

/// The next step for a failure, to go on after a colon; empty when there is none to give.
std::string util_next_step(const MessageBase& base, const FileFailure& failure);

/// The failure's reason and, after a colon, its next step: the words a message ends with.
std::string failure_words(const MessageBase& base, const FileFailure& failure);

/// A failure to open the base as a UtilError (3): "Cannot open the header file PATH: ...".
[[noreturn]] void throw_open_failure(const MessageBase& base, const FileFailure& failure);
