#pragma once
// The Compress command: the question, the notice while the files are rebuilt, and the
// first page of the rebuilt base.
#include "messages/context.h"

struct CompressFileOps;

/// The whole command, from the menu.
void compress_messages(Context& ctx);
/// The same through the given file calls (a test's failing ones).
void compress_messages(Context& ctx, const CompressFileOps& ops);
/// The WARNING! question; true only for Y (N and Esc decline, other keys beep).
bool confirm_compress(Console& console);
