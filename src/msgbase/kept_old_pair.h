#pragma once
// The old pair kept where a board's late messages in it could not be carried into the new
// pair: its handles are the last that reach those messages, and the blocks go when they close.
#include <string>

#include "msgbase/failure.h"
#include "msgbase/message_base.h"
#include "msgbase/pair_of_copies.h"

/// Where the old pair was copied, or why it could not be.
struct KeptOldPair {
    std::string path;  // the directory that holds the copy; empty when none was made
    FileFailure failure;
};

/// Copies both open files of the old pair whole into a new directory beside the base's files
/// (pcplus-not-carried, -2, -3, ... when taken), a note beside them, as a backup is made.
KeptOldPair keep_old_pair(const MessageBase& old, unsigned not_carried,
                          const CompressFileOps& ops = system_compress_ops());

/// "2 board messages written meanwhile could not be carried into the new files; the old
/// files, which hold them, are kept in DIR", or why they could not be kept.
std::string not_carried_words(unsigned not_carried, const KeptOldPair& kept);
