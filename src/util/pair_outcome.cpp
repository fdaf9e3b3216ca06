#include "util/pair_outcome.h"

#include <string>

#include "util/exit_status.h"
#include "util/failure_words.h"
#include "util/holders.h"
#include "util/writable_base.h"

void refuse_unless_compressed(const MessageBase& base, const CompressOutcome& outcome,
                              const PairJob& job) {
    if (!outcome.holders.empty()) throw_files_held(outcome.holders);
    if (outcome.result == CompressResult::compressed) return;
    if (outcome.result == CompressResult::unfinished)
        throw UtilError(exit_status::unreadable, std::string("The ") + job.name +
                                                     " stopped after replacing the text file (" +
                                                     outcome.failure.reason() +
                                                     "): " + finish_step(base));
    throw_file_failure(base, std::string("Nothing was ") + job.done + ", the base is as it was",
                       outcome.failure);
}
