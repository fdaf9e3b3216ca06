/*
 * Turns the file layer's true-or-false result into an exception, so a normal return from here
 * means the marks were written.
 */
#include "util/flag_changes.h"

#include "util/exit_status.h"

void write_flag_changes(MessageBase& base, std::vector<FlagChange> changes) {
    FileFailure failure;
    if (write_marks(base, std::move(changes), failure)) return;
    throw UtilError(exit_status::unreadable, "Cannot write the header file " + base.header_path +
                                                 ": " + failure.reason() + "; no mark was changed");
}
