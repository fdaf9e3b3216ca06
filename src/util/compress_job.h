#pragma once
// Compress from the shell: the same compress_files as the menu's Compress, after an
// optional backup of both files. Shared by compress and purge --compress.
#include <cstdint>
#include <string>

#include "msgbase/message_base.h"
#include "util/command.h"
#include "util/message_fields.h"

struct CompressRequest {
    std::string backup_dir;  // empty: no backup
    double wait_seconds = 5;
};

struct CompressReport {
    unsigned kept = 0;
    std::uint64_t header_before = 0, text_before = 0;
    std::uint64_t header_after = 0, text_after = 0;
    std::string backup;  // the backup's path, when one was made
};

/// Compresses the open base (damaged: a UtilError 3; busy: 4; a failed Compress: 3 with
/// what it left). The base is open on the new files afterwards.
CompressReport compress_base(MessageBase& base, const CompressRequest& request);

/// "compressed: 12 messages kept, 3,456 bytes freed" (and where the backup is).
std::string compress_summary(const CompressReport& report);
Json compress_json(const CompressReport& report);
