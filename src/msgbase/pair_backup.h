#pragma once
// A copy of both message files in a directory of its own that a restore can put back. It is
// written under a hidden name (.NAME.partial), every file flushed, and only then given its
// own name, so a backup that is there is whole; a failure leaves nothing behind.
#include <cstdint>
#include <string>
#include <vector>

#include "msgbase/failure.h"
#include "msgbase/message_base.h"
#include "msgbase/pair_of_copies.h"
#include "msgbase/replace_files.h"

/// A small file written into the backup beside the two copies (what the backup is of).
struct BackupNote {
    std::string name;
    std::string text;
};

/// How far a backup got when it failed.
enum class BackupStep {
    made,              // the backup is there
    making_directory,  // creating the directory the backups go in
    looking_at_room,   // asking how much room its file system has
    reading,           // looking at a message file's size
    no_room,           // refused before any byte was written: needed is more than free
    creating,          // creating the hidden directory
    writing,           // copying, flushing or putting the backup under its own name
};

struct PairBackup {
    BackupStep step = BackupStep::made;
    std::string path;  // made: the backup; otherwise the directory the step concerns
    int error = 0;     // the errno of a failed step
    std::uint64_t needed = 0, free = 0;  // no_room: the bytes both copies need, those free
};

/// Copies both open files of the base (under its write lock, the caller's) from byte 0 to
/// their ends into a new directory in dir, which is created when missing: named name, or
/// name-2, name-3, ... when that is taken (as a backup or in its hidden form), with the notes
/// beside the copies (header file, text file, then the notes, each flushed). Refused first,
/// nothing written, when dir's file system has no room for both copies.
PairBackup back_up_pair(const MessageBase& base, const std::string& dir, const std::string& name,
                        const std::vector<BackupNote>& notes,
                        const CompressFileOps& ops = system_compress_ops());

/// Copies the whole of the open file from into the open file to (from byte 0, both); false
/// with errno set when a read or a write fails. The caller flushes.
bool copy_whole_file(int from, int to, const FileOps& ops = system_file_ops());

/// Puts the open pair backup (another base, opened for reading) in place of the base's files
/// by replace_message_files, a board's messages written meanwhile carried over.
ReplaceOutcome put_backup_in_place(MessageBase& base, const MessageBase& backup,
                                   const CompressFileOps& ops = system_compress_ops());
