/*
 * Makes one backup of the base: a name built from the local time and the origin text go to
 * back_up_pair, which does the copying and reports the step it ended at. Any step but made is
 * turned into a UtilError that names the path and the reason.
 */
#include "util/backup.h"

#include <ctime>

#include "util/exit_status.h"
#include "util/message_fields.h"

namespace {

// The fixed-width digits let names sort by time as plain text. The pattern in backups_of expects
// this form, so change both together.
std::string moment_name() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[64];
    std::strftime(text, sizeof text, "pcplus-%Y%m%d-%H%M%S", &local);
    return text;
}

/// What each failed step was doing, in words: "Cannot create the backup directory DIR: ...".
struct StepDoing {
    BackupStep step;
    const char* doing;
};
constexpr StepDoing step_doings[] = {{BackupStep::making_directory, "create the backup directory"},
                                     {BackupStep::looking_at_room, "look at the free space of"},
                                     {BackupStep::reading, "read"},
                                     {BackupStep::creating, "create"},
                                     {BackupStep::writing, "write the backup"}};

const char* doing_of(BackupStep step) {
    for (const StepDoing& entry : step_doings)
        if (entry.step == step) return entry.doing;
    // Reached only for a step that the table lacks.
    return "write the backup";
}

// Lack of room is told with the two byte counts; the other steps are explained by their error
// number. It never returns, so back_up_base hands out a path only for a finished backup.
[[noreturn]] void fail(const PairBackup& backup) {
    const std::string unchanged = "; no backup was made and nothing was changed";
    if (backup.step == BackupStep::no_room)
        throw UtilError(exit_status::unreadable,
                        "There is no room for the backup in " + backup.path + ": it needs " +
                            with_commas(backup.needed) + " bytes and " + with_commas(backup.free) +
                            " are free" + unchanged);
    throw UtilError(exit_status::unreadable, std::string("Cannot ") + doing_of(backup.step) + " " +
                                                 backup.path + ": " + plain_reason(backup.error) +
                                                 unchanged);
}

}  // namespace

std::string back_up_base(const MessageBase& base, const std::string& dir) {
    const PairBackup backup =
        back_up_pair(base, dir, moment_name(), {{backup_origin_file_name, backup_origin(base)}});
    if (backup.step != BackupStep::made) fail(backup);
    return backup.path;
}
