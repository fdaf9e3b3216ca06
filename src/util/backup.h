#pragma once
// A backup of the message files that restore can put back: a directory of its own in the
// backup directory, named for the moment it was made (pcplus-YYYYMMDD-HHMMSS), holding
// pcplus.hdr, pcplus.msg and origin (which base it is of, for --keep-backups), written by
// msgbase's back_up_pair, so a backup that is there is whole.
#include <string>

#include "msgbase/message_base.h"
#include "msgbase/pair_backup.h"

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
