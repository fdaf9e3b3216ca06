#pragma once
// The Save notice's first line, for the tests of its wording.
#include <string>

#include "msgbase/failure.h"

/// The notice's first line: "Message not saved: " and the reason.
std::string notice_headline(const FileFailure& error);
