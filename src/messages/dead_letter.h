#pragma once
// Keeping a message that could not be saved because the terminal went away: appended to
// ~/dead.letter, where Unix mail programs keep what they could not send.
#include <string>

#include "msgbase/body.h"
#include "msgbase/header.h"

/// Appends the message (its To, From and Re, then its text, in UTF-8) to dead.letter in the
/// home directory, after whatever the file holds. Returns what to tell the operator: where
/// the text went, or why it could not be kept; empty when the text is blank.
std::string keep_dead_letter(const MessageHeader& header, const TextGrid& grid);
