#pragma once
// Whether a Compress would change anything: a pair that is already what a Compress writes
// (nothing marked for deletion, numbered 1 to n, bodies back to back to the text file's
// end) is left as it is, its files and their inodes kept.
#include "msgbase/file_io.h"
#include "msgbase/message_base.h"

/// False when a Compress of the open base would write both files byte for byte as they are:
/// the header file a whole number of records, none marked for deletion, each numbered by its
/// position, its body starting where the one before ends, the last ending at the text file's
/// end. True when anything differs or a file cannot be looked at.
bool compress_would_change(const MessageBase& base, const FileOps& ops = system_file_ops());
