#pragma once
// The marks of mark and purge, written by the file layer's write_marks.
#include <vector>

#include "msgbase/marks.h"

/// write_marks under the base's write lock; on a failure (every flag put back) a UtilError
/// (3) says what failed.
void write_flag_changes(MessageBase& base, std::vector<FlagChange> changes);
