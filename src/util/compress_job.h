#pragma once
// Compress from the shell: the same compress_files as the menu's Compress, after an
// optional backup of both files. Shared by compress and purge --compress.
#include <cstdint>
#include <string>

#include "msgbase/kept_old_pair.h"
#include "msgbase/message_base.h"
#include "util/command.h"
#include "util/message_fields.h"

struct CompressRequest {
    std::string backup_dir;     // empty: no backup
    unsigned keep_backups = 0;  // --keep-backups: the newest kept in backup_dir; 0: all
    bool progress = false;      // a progress line on a terminal
};

struct CompressReport {
    unsigned kept = 0;
    std::uint64_t header_before = 0, text_before = 0;
    std::uint64_t header_after = 0, text_after = 0;
    std::string backup;       // the backup's path, when one was made
    bool left_alone = false;  // nothing to drop or pack: the files were not rewritten
    unsigned backups_removed = 0;
    unsigned not_carried = 0;   // a board's messages written meanwhile that were not carried
    KeptOldPair old_pair_kept;  // with not_carried: where the old files that hold them are
};

/// Compresses the open base under the caller's write lock, its damage refused (busy: a
/// UtilError 4; a failed Compress: 3 with what it left). The base is open on the new files
/// afterwards. A base that a Compress would leave byte for byte as it is stays as it is, with
/// no backup: the lock held from the look to the Compress, nothing can change that between.
CompressReport compress_base(MessageBase& base, const CompressRequest& request);

/// The checks and the backup that come before a Compress's first write, under the caller's
/// lock: another program keeping a file open is a UtilError (4); the backup, when backup_dir
/// is given, is taken of the files as they are (its path in the report).
void prepare_compress(const MessageBase& base, const std::string& backup_dir,
                      CompressReport& report);
/// The Compress itself, under the caller's lock, once the caller has found under that lock
/// that it would change the base (compress_would_change, or marks it wrote): compress_files
/// does not ask again. The sizes before and the count kept go into the report; progress: a
/// progress line on a terminal.
void compress_prepared(MessageBase& base, CompressReport& report, bool progress);
/// The sizes after a Compress into the report; a size that cannot be looked at is a UtilError
/// (3) that starts with changed ("The base was compressed").
void measure_compressed(const MessageBase& base, CompressReport& report,
                        const std::string& changed);
/// The report of a base a Compress would leave as it is: every message kept, nothing freed.
void leave_uncompressed(const MessageBase& base, CompressReport& report);

/// "compressed: 12 messages kept, 3,456 bytes freed" (and where the backup is).
std::string compress_summary(const CompressReport& report);
Json compress_json(const CompressReport& report);
