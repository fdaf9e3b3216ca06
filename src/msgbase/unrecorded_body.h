#pragma once
// The replaced text file's bytes that no record accounts for, once a new pair is in place: a
// board that writes its body and only then opens the header file may be between its two
// writes, its record still to come (into the new header file, pointing at those bytes).
#include <sys/types.h>

#include "msgbase/message_base.h"
#include "msgbase/pair_of_copies.h"

/// How far the records seen reach into the old text file: the old header file's, walked once
/// each, and any other record given a body from there.
struct RecordedBodies {
    unsigned walked = 0;  // the old header file's records looked at
    off_t end = 0;        // the end of the last body a record points at
};

/// Counts a record's body as one that a record accounts for.
void note_recorded(RecordedBodies& recorded, const MessageHeader& header);

/// How long after its body a board's record is waited for: a board between its two writes
/// takes far less; bytes older than that are a writer's cut off between them.
constexpr long record_waited_for_ms = 1000;

/// True when the old text file reaches past every body a record points at and was written
/// less than record_waited_for_ms ago: a board's record may still come for those bytes. The
/// old header file's last record is looked at first (a body follows its record's slot); the
/// others only when it does not account for the file's end. A look or read that fails is no
/// finding.
bool body_awaiting_record(const MessageBase& old, RecordedBodies& recorded,
                          const CompressFileOps& ops);
