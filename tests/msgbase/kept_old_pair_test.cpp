// The old pair kept beside the base for a board's messages that could not be carried out of
// it: every call through the file-call seam, so that it runs on the file system in memory
// and each call of it can fail in turn, leaving a whole copy or nothing.
#include "msgbase/kept_old_pair.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/failing_ops.h"
#include "support/sim_fs.h"
#include "support/temp_base.h"

namespace {

TEST(KeptOldPair, RunsOnTheFileSystemInMemory) {
    SimFs fs;
    const SimProcess program(fs, "papyron");
    fs.add_file("/board/pcplus.hdr", std::string(header_record_size, 'h'));
    fs.add_file("/board/pcplus.msg", "the board's text");
    MessageBase base;
    locate_message_files_in(base, "/board", program);
    FileFailure failure;
    ASSERT_TRUE(open_message_base(base, failure, program)) << failure.reason();
    const KeptOldPair kept = keep_old_pair(base, 1, program);
    EXPECT_EQ(kept.path, "/board/pcplus-not-carried") << kept.failure.reason();
    EXPECT_EQ(fs.bytes_at("/board/pcplus-not-carried/pcplus.hdr"),
              std::string(header_record_size, 'h'));
    EXPECT_EQ(fs.bytes_at("/board/pcplus-not-carried/pcplus.msg"), "the board's text");
    close_message_base(base, program);
}

TEST(KeptOldPair, EachFailingCallLeavesAWholeCopyOrNothing) {
    int failed_runs = 0;
    for (int n = 1;; ++n) {
        TempBase temp;
        temp.write({{.body = "Carried\r"}, {.body = "Not carried\r"}});
        temp.open();
        FailingOps ops;
        ops.fail_at = n;
        const KeptOldPair kept = keep_old_pair(temp.base, 1, ops);
        if (!ops.fired()) {
            EXPECT_EQ(kept.path, temp.path("pcplus-not-carried"));
            break;
        }
        if (kept.path.empty()) {
            ++failed_runs;
            EXPECT_TRUE(kept.failure.failed()) << n;
            // Nothing half-made beside the base: no copy, no hidden one.
            for (const auto& entry : std::filesystem::directory_iterator(temp.dir()))
                EXPECT_FALSE(entry.is_directory()) << n << ": " << entry.path();
        } else {
            // A failure after the copy took its name (the directory's flush) keeps it whole.
            EXPECT_EQ(temp.bytes("pcplus-not-carried/pcplus.msg"), temp.bytes(text_file_name));
            EXPECT_EQ(temp.bytes("pcplus-not-carried/pcplus.hdr"), temp.bytes(header_file_name));
        }
    }
    EXPECT_GT(failed_runs, 5);
}

}  // namespace
