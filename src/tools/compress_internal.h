#pragma once
// Compress through other file calls, for the tests that make them fail.
#include "messages/context.h"
#include "msgbase/compress_files.h"

/// The whole command, with the file work done through ops.
void compress_messages(Context& ctx, const CompressFileOps& ops);
