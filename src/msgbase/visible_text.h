#pragma once
// Text from outside (an argument, a file name, a value read from a file) as it may go to a
// terminal in a message: a control byte or a byte that is not UTF-8 would act on the
// terminal (clear it, move the cursor, retitle the window) instead of being read.
#include <string>
#include <string_view>

/// The text with every control byte but the line feed and the tab, DEL, every C1 control
/// and every byte that is not part of valid UTF-8 shown as \xNN; the rest kept as it is.
std::string visible_text(std::string_view text);
