/*
 * Turns the outcome of a job that replaces a base's files into an exception or an exit status. The
 * two refuse functions reduce their own result types to the same flags for refuse_unless_done,
 * which returns only for a finished job. After that, carried_status settles the exit status from
 * the messages left behind.
 */
#include "util/pair_outcome.h"

#include <string>
#include <vector>

#include "util/exit_status.h"
#include "util/failure_words.h"
#include "util/hints.h"
#include "util/holders.h"
#include "util/writable_base.h"

namespace {

/// The board's messages that a job stopped after its renames could not carry over; empty
/// when there are none.
std::string not_carried_part(unsigned not_carried, const KeptOldPair& kept) {
    // The text starts with its own separator, so it can be appended as it is, and adds nothing
    // when empty.
    if (not_carried == 0) return "";
    return "; " + not_carried_words(not_carried, kept);
}

void refuse_unless_done(const MessageBase& base, const std::vector<FileHolder>& holders, bool done,
                        bool unfinished, const FileFailure& failure, const PairJob& job,
                        unsigned not_carried, const KeptOldPair& kept) {
    // Holders come first: while any are listed, they are reported whatever the result says.
    if (!holders.empty()) throw_files_held(holders);
    // Messages not carried over are not looked at here; a finished job that left some behind
    // returns normally, and carried_status reports them.
    if (done) return;
    if (unfinished)
        throw UtilError(exit_status::unreadable, std::string("The ") + job.name +
                                                     " stopped after replacing the text file (" +
                                                     failure.reason() + "): " + finish_step(base) +
                                                     not_carried_part(not_carried, kept));
    // Neither done nor unfinished: for a job whose done is "compressed" the text begins "Nothing
    // was compressed, the base is as it was".
    throw_file_failure(base, std::string("Nothing was ") + job.done + ", the base is as it was",
                       failure);
}

}  // namespace

void refuse_unless_compressed(const MessageBase& base, const CompressOutcome& outcome,
                              const PairJob& job) {
    refuse_unless_done(base, outcome.holders, outcome.result == CompressResult::compressed,
                       outcome.result == CompressResult::unfinished, outcome.failure, job,
                       outcome.not_carried, outcome.old_pair_kept);
}

void refuse_unless_replaced(const MessageBase& base, const ReplaceOutcome& outcome,
                            const PairJob& job) {
    refuse_unless_done(base, outcome.holders, outcome.result == ReplaceResult::replaced,
                       outcome.result == ReplaceResult::unfinished, outcome.failure, job,
                       outcome.not_carried, outcome.old_pair_kept);
}

int carried_status(UtilContext& ctx, unsigned not_carried, const KeptOldPair& kept) {
    if (not_carried == 0) return exit_status::done;
    std::string line = "papyron-util: " + sentence_start(not_carried_words(not_carried, kept));
    // The command to list the old files is offered only when there is a path to put in it.
    if (!kept.path.empty())
        line += " (" + quoted_command(kept.path, "list") + " lists what they hold)";
    ctx.errors += line + "\n";
    // Returned, not thrown, because the new pair is in place and the caller can still finish its
    // own output.
    return exit_status::unreadable;
}
