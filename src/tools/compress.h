#pragma once
// The Compress command: the question, the notice while the files are rebuilt, and the
// first page of the rebuilt base.
#include "messages/context.h"

/// The whole command, from the menu.
void compress_messages(Context& ctx);
