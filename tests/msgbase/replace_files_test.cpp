// Putting a new pair in place when any one file call fails, when the program is cut off at
// any call, and start-up after a cut-off, for a tidy new pair and an untidy one.
#include "msgbase/replace_files.h"

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <string>

#include "msgbase/replace_marker.h"
#include "support/board_hooks.h"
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
    for (const char* name : {header_copy_file_name, text_copy_file_name, replace_marker_file_name})
        if (std::filesystem::exists(base.path(name))) return true;
    return false;
}

/// A writer that puts a given pair into the copies through ops, as restore's copy does.
PairWriter writing(const PairBytes& pair, const FileOps& ops) {
    return [&pair, &ops](int text_copy, int header_copy, FileFailure&) {
        return write_all(ops, text_copy, pair.text.data(), pair.text.size(), 0) &&
               write_all(ops, header_copy, pair.header.data(), pair.header.size(), 0);
    };
}

struct NewPair {
    const char* name;
    std::vector<TestMessage> messages;
    std::string text_tail, header_tail;  // bytes behind the last body and the last record
};

/// Numbered 1 to n, back to back; and numbered 7 and 3, with bytes no record points to and a
/// partial record, as a backup of a damaged base is.
const NewPair new_pairs[] = {
    {"tidy", {{.body = "New one\r"}, {.body = "New two\r"}}, "", ""},
    {"untidy",
     {{.body = "New one\r", .number = 7}, {.body = "New two\r", .number = 3}},
     "stray",
     "xyz"},
};

PairBytes bytes_of(const NewPair& pair) {
    TempBase spare;
    spare.write(pair.messages);
    return {spare.bytes(header_file_name) + pair.header_tail,
            spare.bytes(text_file_name) + pair.text_tail};
}

/// The old pair, one message, open.
PairBytes write_old_pair(TempBase& base) {
    base.write({{.body = "Old\r"}});
    const PairBytes old_pair = pair_on_disk(base);
    base.open();
    return old_pair;
}

TEST(ReplaceFiles, EveryFailingCallLeavesTheOldPairOrAFinishableNewOne) {
    for (const NewPair& pair : new_pairs) {
        SCOPED_TRACE(pair.name);
        const PairBytes new_pair = bytes_of(pair);
        int unchanged_runs = 0, unfinished_runs = 0;
        for (int n = 1;; ++n) {
            SCOPED_TRACE("failing call " + std::to_string(n));
            TempBase base;
            const PairBytes old_pair = write_old_pair(base);
            FailingOps ops;
            ops.fail_at = n;
            const ReplaceOutcome outcome =
                replace_message_files(base.base, writing(new_pair, ops), ops);
            if (outcome.result == ReplaceResult::replaced) {
                // No call failed, or one whose failure changes nothing (closing a handle,
                // removing the marker, which a start removes then).
                EXPECT_EQ(pair_on_disk(base), new_pair);
                EXPECT_EQ(outcome.message_count, 2);
                EXPECT_EQ(base.base.message_count, 2);
                EXPECT_EQ(recover_interrupted_compress(base.base), RecoveryAction::none);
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
                EXPECT_TRUE(outcome.failure.step == FileStep::renaming ||
                            outcome.failure.step == FileStep::reopening);
                EXPECT_LT(base.base.header_file, 0);
                // The second rename done or still due (a failed flush of the directory after
                // it).
                EXPECT_NE(recover_interrupted_compress(base.base), RecoveryAction::cleared);
                EXPECT_EQ(pair_on_disk(base), new_pair);
                EXPECT_FALSE(copies_left(base));
            }
        }
        EXPECT_GT(unchanged_runs, 10);
        // Opening and flushing the directory after the first rename, the second rename,
        // opening and flushing the directory after it, opening the new pair (both files, the
        // header file's size).
        EXPECT_EQ(unfinished_runs, 8);
    }
}

// The program killed at each call in turn: the next start finds the old pair whole or
// finishes the new one, byte for byte, and leaves neither copy nor marker.
TEST(ReplaceFiles, ACutOffAtAnyCallIsUndoneOrFinishedAtStartUp) {
    for (const NewPair& pair : new_pairs) {
        SCOPED_TRACE(pair.name);
        const PairBytes new_pair = bytes_of(pair);
        int old_runs = 0, finished_runs = 0;
        for (int n = 1;; ++n) {
            SCOPED_TRACE("cut off at call " + std::to_string(n));
            TempBase base;
            const PairBytes old_pair = write_old_pair(base);
            const CutOffOps ops(n);
            replace_message_files(base.base, writing(new_pair, ops), ops);
            close_message_base(base.base);
            const RecoveryAction action = recover_interrupted_compress(base.base);
            EXPECT_NE(action, RecoveryAction::not_finished);
            EXPECT_NE(action, RecoveryAction::stray_header_copy);
            const PairBytes found = pair_on_disk(base);
            if (found == old_pair) ++old_runs;
            if (found == new_pair) ++finished_runs;
            EXPECT_TRUE(found == old_pair || found == new_pair);
            EXPECT_FALSE(copies_left(base));
            if (!ops.fired()) break;
        }
        EXPECT_GT(old_runs, 10);
        // From the first rename on, the new pair.
        EXPECT_GT(finished_runs, 5);
    }
}

/// Cuts a replacement off at its second rename, as when the program is killed there.
void cut_off_between_the_renames(TempBase& base, const PairBytes& new_pair) {
    CutOffOps ops(INT_MAX);
    cut_off_at_second_rename(ops);
    EXPECT_EQ(replace_message_files(base.base, writing(new_pair, ops), ops).result,
              ReplaceResult::unfinished);
    close_message_base(base.base);
}

// A board that writes after the cut-off puts its body in the new text file and its record in
// the old header file: start-up numbers it on behind the new pair's last record.
TEST(ReplaceFiles, ABoardsMessageAfterACutOffBetweenTheRenamesIsKept) {
    const NewPair pair = {"untidy, whole records",
                          {{.body = "New one\r", .number = 7}, {.body = "New two\r", .number = 3}},
                          "stray",
                          ""};
    const PairBytes new_pair = bytes_of(pair);
    TempBase base;
    write_old_pair(base);
    cut_off_between_the_renames(base, new_pair);
    {
        const BoardHandles board(base.base.header_path, base.base.text_path);
        board_writes(board.header, board.text, "BOARD\r");
    }
    EXPECT_EQ(recover_interrupted_compress(base.base), RecoveryAction::completed);
    EXPECT_FALSE(copies_left(base));
    const PairBytes found = pair_on_disk(base);
    EXPECT_EQ(found.text, new_pair.text + "BOARD\r");
    ASSERT_EQ(found.header.size(), new_pair.header.size() + header_record_size);
    EXPECT_EQ(found.header.substr(0, new_pair.header.size()), new_pair.header);
    HeaderBytes record;
    std::copy_n(found.header.end() - header_record_size, header_record_size, record.begin());
    const MessageHeader added = decode_header(record);
    EXPECT_EQ(added.number, 3);
    EXPECT_EQ(added.body_offset, new_pair.text.size());
    EXPECT_EQ(added.body_length, 6);
}

// A marker left from an earlier replacement names neither a stray header copy nor the text
// file: the copy is judged as a Compress's, left alone, and the pair is not touched.
TEST(ReplaceFiles, AMarkerLeftBehindNeverMakesAStrayCopyARestoresOwn) {
    TempBase base;
    write_old_pair(base);
    std::string marker;
    FailingOps ops;
    ops.before_rename = [&] { marker = base.bytes(replace_marker_file_name); };
    ASSERT_EQ(replace_message_files(base.base, writing(bytes_of(new_pairs[1]), ops), ops).result,
              ReplaceResult::replaced);
    ASSERT_FALSE(marker.empty());
    close_message_base(base.base);
    base.write_file(replace_marker_file_name, marker);
    base.write_file(header_copy_file_name, std::string(256, 'z'));
    const PairBytes before = pair_on_disk(base);
    EXPECT_EQ(recover_interrupted_compress(base.base), RecoveryAction::stray_header_copy);
    EXPECT_EQ(pair_on_disk(base), before);
    EXPECT_EQ(base.bytes(header_copy_file_name), std::string(256, 'z'));
}

}  // namespace
