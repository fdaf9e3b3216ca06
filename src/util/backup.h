#pragma once
// A backup of the message files that restore can put back: a directory of its own in the
// backup directory, named for the moment it was made (pcplus-YYYYMMDD-HHMMSS), holding
// pcplus.hdr, pcplus.msg and origin (which base it is of, for --keep-backups). It is written
// under a hidden name, flushed, and only then given its own, so a backup that is there is whole.
#include <string>

#include "msgbase/compress_files.h"
#include "msgbase/message_base.h"

/// Copies both open files of the base (under its write lock) into a new backup in dir,
/// which is created when missing; its path. A UtilError (3) when a step fails, leaving
/// nothing behind in dir.
std::string back_up_base(const MessageBase& base, const std::string& dir);

/// The file in each backup that says which base it is of, and what it holds for this base.
constexpr const char* backup_origin_file_name = "origin";
std::string backup_origin(const MessageBase& base);

/// With keep > 0, removes all but the newest keep backups of the base in dir: only
/// directories named as back_up_base names them whose origin is this base's and that hold
/// nothing but the three files it writes. How many went; a UtilError (3) when one cannot go.
unsigned remove_older_backups(const MessageBase& base, const std::string& dir, unsigned keep);

/// Copies the whole of the open file from into the open file to (from byte 0, both); false
/// with errno set when a read or a write fails. The caller flushes. The writes go through
/// ops (a caller may count them).
bool copy_whole_file(int from, int to, const FileOps& ops = system_file_ops());

/// Puts the open backup pair in place of the base's files by Compress's protocol (the copies
/// flushed, renamed text first), a board's messages written meanwhile carried over.
CompressOutcome put_backup_in_place(MessageBase& base, const MessageBase& backup,
                                    const CompressFileOps& ops);
