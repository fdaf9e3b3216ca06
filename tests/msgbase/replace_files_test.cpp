// Putting a new pair in place when any one file call fails.
#include "msgbase/replace_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/failing_ops.h"
#include "support/temp_base.h"

namespace {

/// A pair of files as bytes.
struct PairBytes {
    std::string header;
    std::string text;
    bool operator==(const PairBytes&) const = default;
};

PairBytes pair_on_disk(const TempBase& base) {
    return {base.bytes(header_file_name), base.bytes(text_file_name)};
}

bool copies_left(const TempBase& base) {
    return std::filesystem::exists(base.path(header_copy_file_name)) ||
           std::filesystem::exists(base.path(text_copy_file_name));
}

/// A writer that puts a given pair into the copies through ops, as restore's copy does.
PairWriter writing(const PairBytes& pair, const FileOps& ops) {
    return [&pair, &ops](int text_copy, int header_copy, FileFailure&) {
        return write_all(ops, text_copy, pair.text.data(), pair.text.size(), 0) &&
               write_all(ops, header_copy, pair.header.data(), pair.header.size(), 0);
    };
}

TEST(ReplaceFiles, EveryFailingCallLeavesTheOldPairOrAFinishableNewOne) {
    TempBase spare;
    spare.write({{.body = "New one\r"}, {.body = "New two\r"}});
    const PairBytes new_pair = pair_on_disk(spare);
    int unchanged_runs = 0, unfinished_runs = 0;
    for (int n = 1;; ++n) {
        SCOPED_TRACE("failing call " + std::to_string(n));
        TempBase base;
        base.write({{.body = "Old\r"}});
        const PairBytes old_pair = pair_on_disk(base);
        base.open();
        FailingOps ops;
        ops.fail_at = n;
        const ReplaceOutcome outcome =
            replace_message_files(base.base, writing(new_pair, ops), ops);
        if (outcome.result == ReplaceResult::replaced) {
            // No call failed, or one whose failure changes nothing (closing a handle).
            EXPECT_EQ(pair_on_disk(base), new_pair);
            EXPECT_EQ(outcome.message_count, 2);
            EXPECT_EQ(base.base.message_count, 2);
            EXPECT_FALSE(copies_left(base));
            if (!ops.fired()) break;
        } else if (outcome.result == ReplaceResult::unchanged) {
            ++unchanged_runs;
            EXPECT_EQ(pair_on_disk(base), old_pair);
            EXPECT_FALSE(copies_left(base));
            EXPECT_EQ(outcome.failure.error, ENOSPC) << outcome.failure.reason();
            EXPECT_GE(base.base.header_file, 0);
            EXPECT_EQ(base.base.message_count, 1);
        } else {
            ++unfinished_runs;
            EXPECT_EQ(outcome.failure.step, FileStep::renaming);
            EXPECT_LT(base.base.header_file, 0);
            // The second rename done or still due (a failed flush of the directory after it).
            EXPECT_NE(recover_interrupted_compress(base.base), RecoveryAction::cleared);
            EXPECT_EQ(pair_on_disk(base), new_pair);
            EXPECT_FALSE(copies_left(base));
        }
    }
    EXPECT_GT(unchanged_runs, 10);
    // Opening and flushing the directory after the first rename, the second rename, opening
    // and flushing the directory after it.
    EXPECT_EQ(unfinished_runs, 5);
}

}  // namespace
