#pragma once
// The damage that makes a base unsafe to change: the findings that check reports as errors.
#include <string>
#include <vector>

#include "msgbase/message_base.h"

/// Each error in words, in the order check gives them; empty for a base that is safe to
/// write. Reads the open base (header file in runs, no bodies).
std::vector<std::string> base_damage(const MessageBase& base);
