// The old pair kept beside the base for the messages that could not be carried out of it.
#include "msgbase/kept_old_pair.h"

#include <cerrno>
#include <filesystem>

#include "msgbase/pair_backup.h"

namespace {

std::string messages(unsigned count) {
    return std::to_string(count) + (count == 1 ? " board message" : " board messages");
}

// Turns a backup that was not made into a failure that names its path. Lack of room becomes ENOSPC
// whatever backup.error holds; the two steps that only look are reported as reading, and the rest
// as writing.
FileFailure backup_failure(const PairBackup& backup) {
    if (backup.step == BackupStep::no_room) return call_failure(ENOSPC, backup.path);
    const bool looking =
        backup.step == BackupStep::reading || backup.step == BackupStep::looking_at_room;
    return call_failure(backup.error, backup.path, looking ? FileStep::reading : FileStep::writing);
}

}  // namespace

KeptOldPair keep_old_pair(const MessageBase& old, unsigned not_carried,
                          const CompressFileOps& ops) {
    // Beside the files the paths' links lead to, where the copies were made.
    std::string dir = std::filesystem::path(temporary_names(old, ops).header_copy).parent_path();
    // A header copy named without a directory has an empty parent path, so the current directory
    // is named outright as ".".
    if (dir.empty()) dir.assign(1, '.');
    const BackupNote note{"note",
                          "The message files as they were before the files beside them "
                          "took their place: " +
                              messages(not_carried) +
                              " written into them at the end could not be carried over.\n"};
    const PairBackup backup = back_up_pair(old, dir, "pcplus-not-carried", {note}, ops);
    // Exactly one side is filled in: a path on success, a failure otherwise. not_carried_words
    // chooses its sentence by whether the path is empty.
    if (backup.step == BackupStep::made) return {backup.path, {}};
    return {{}, backup_failure(backup)};
}

// The count picks the pronouns too: with 1 and an empty path the sentence ends "the old files that
// hold it could not be kept (...), so it is lost". The failure's reason is read only in that case.
std::string not_carried_words(unsigned not_carried, const KeptOldPair& kept) {
    const char* them = not_carried == 1 ? "it" : "them";
    const std::string words =
        messages(not_carried) + " written meanwhile could not be carried into the new files; ";
    if (!kept.path.empty())
        return words + "the old files, which hold " + them + ", are kept in " + kept.path;
    return words + "the old files that hold " + them + " could not be kept (" +
           kept.failure.reason() + "), so " + (not_carried == 1 ? "it is" : "they are") + " lost";
}
