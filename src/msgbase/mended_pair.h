#pragma once
// A damaged pair mended by writing it anew: every whole record in order, each body copied
// behind the one before as far as the text file holds it, so bodies no longer overlap and
// no byte is left that no record points to. Put in place by replace_message_files.
#include "msgbase/message_base.h"
#include "msgbase/replace_files.h"

/// Writes the mended pair of the open base (numbered 1 to N with renumber; otherwise numbers,
/// order and flags as they are) in place of its files, a board's late messages carried over.
/// Every read and write goes through ops.
ReplaceOutcome write_repaired_base(MessageBase& base, bool renumber,
                                   const CompressFileOps& ops = system_compress_ops());
