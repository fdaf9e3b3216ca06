#pragma once
// After a Compress has put its copies in place: the messages that a board, which had the old
// files open, still wrote into them are carried into the new pair. Used by compress_files and
// replace_files.
#include <sys/types.h>

#include <memory>
#include <string>
#include <utility>

#include "msgbase/kept_old_pair.h"
#include "msgbase/message_base.h"
#include "msgbase/pair_of_copies.h"

/// How far the copies reached: the old header file's records copied, the old text file's
/// length when the copying began and at the last look, and the new pair as the copies left
/// it (its records and its text file's length).
struct CopiedExtent {
    unsigned records = 0;
    off_t old_text_start = 0;
    off_t old_text_seen = 0;
    unsigned new_records = 0;
    off_t new_text_end = 0;
};

/// What the carrying did, and the old pair's handles, let go of when their last owner goes.
struct LateArrivals {
    unsigned carried_over = 0;
    unsigned not_carried = 0;
    KeptOldPair old_pair_kept;  // with not_carried: the old pair's copy, which holds them
    std::shared_ptr<const ReplacedFiles> replaced_files;
};

/// Waits while another program holds the old files open (up to a second), then appends to
/// the new base every record the old header file gained past the copied ones, with its body:
/// from the old text file where the board put it there, or left where it is in the new text
/// file where the board had already opened that one. A record the board put in the new header
/// file with its body in the old text file is given that body at the new text file's end.
/// Once no other program holds the new pair, each carried message is looked at in place and
/// written again where a board wrote over it. Adds to carried_over and not_carried; an old
/// header file whose size cannot be looked at (through a second of looks) adds one to
/// not_carried, for whatever the board wrote into it.
void carry_late_arrivals(const MessageBase& old, MessageBase& fresh, const CopiedExtent& copied,
                         const CompressFileOps& ops, LateArrivals& outcome);

/// Where both renames were made but nothing can be carried into the new pair (it does not
/// open, or the job stopped after the renames): what a board wrote into the old files since
/// the copies is counted as not carried and, with any, the old pair is kept beside the base.
void keep_late_in_old_pair(const MessageBase& old, const CopiedExtent& copied,
                           const CompressFileOps& ops, LateArrivals& outcome);

/// An outcome (of a Compress or a whole new pair) given the late arrivals not carried.
template <class Outcome>
Outcome with_late(Outcome outcome, LateArrivals& late) {
    outcome.not_carried = late.not_carried;
    outcome.old_pair_kept = std::move(late.old_pair_kept);
    return outcome;
}

/// After both renames, with the old files still open in base: opens the new pair at the
/// paths, carries the late arrivals into it and closes the old files, base then being the
/// new pair. With messages not carried, the old pair is first copied beside the base
/// (keep_old_pair). False, with failure, when the new pair does not open: the base is closed,
/// after keep_late_in_old_pair.
bool take_new_pair(MessageBase& base, const CopiedExtent& copied, const CompressFileOps& ops,
                   LateArrivals& outcome, FileFailure& failure);
