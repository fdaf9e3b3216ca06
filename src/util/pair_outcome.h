#pragma once
// What a job that puts a new pair in place (compress, restore, repair) says when the file
// layer's outcome is not a new pair in place: one wording for all three.
#include "msgbase/compress_files.h"
#include "msgbase/message_base.h"
#include "msgbase/replace_files.h"
#include "util/command.h"

/// The job in words: "Compress" for "The Compress stopped ...", "compressed" for "Nothing was
/// compressed ...".
struct PairJob {
    const char* name;
    const char* done;
};

/// Nothing when the outcome is compressed. Otherwise a UtilError: 4 naming the programs that
/// keep a file open; 3 when the job stopped between its renames (and how to finish it), or
/// changed nothing (and what failed).
void refuse_unless_compressed(const MessageBase& base, const CompressOutcome& outcome,
                              const PairJob& job);
/// The same for restore and repair, whose pair is put in place by replace_message_files.
void refuse_unless_replaced(const MessageBase& base, const ReplaceOutcome& outcome,
                            const PairJob& job);

/// The exit status once a new pair is in place: done, or where a board's messages written
/// meanwhile could not be carried into it, unreadable (3) with a line on standard error that
/// says how many and where the old files that hold them are.
int carried_status(UtilContext& ctx, unsigned not_carried, const KeptOldPair& kept);
