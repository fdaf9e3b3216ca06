#pragma once
// The terminal's description (terminfo): its string capabilities and the key sequences it
// lists, for the current terminal or for a terminal type named by the caller.
#include <string>
#include <vector>

#include "screen/terminal_keys.h"

/// The terminal type to start with: TERM, or its 256-colour description where TERM's says
/// fewer colours than the terminal is known to have (xterm sets XTERM_VERSION; COLORTERM says
/// truecolor or 24bit). Empty when TERM is not set.
std::string terminal_type_for_colours();
/// A string capability of the current terminal, nullptr when it has none.
const char* capability(const char* name);
/// The key sequences the current terminal's description lists for the program's keys.
std::vector<DescribedKey> described_key_sequences();
/// The same for a terminal type by name, read without a terminal; empty when it is unknown.
std::vector<DescribedKey> described_key_sequences(const char* terminal_type);
