// A pair cut off between its two renames refuses every write of papyron-util with the step
// that finishes it: for a restore's (or repair's) own pair, papyron's start-up alone, which
// puts that pair in place byte for byte; for a Compress's, start-up or repair.
#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <string>

#include "msgbase/replace_files.h"
#include "support/failing_ops.h"
#include "support/util_run.h"
#include "support/util_write.h"

namespace {

/// A restore of other bytes killed between its renames: the marker beside the header copy.
void cut_off_restore(TempBase& temp) {
    const std::string header(header_record_size, '\0');
    temp.open();
    CutOffOps ops(INT_MAX);
    cut_off_at_second_rename(ops);
    const auto writer = [&](int, int header_copy, FileFailure&) {
        return write_all(ops, header_copy, header.data(), header.size(), 0);
    };
    EXPECT_EQ(replace_message_files(temp.base, writer, ops).result, ReplaceResult::unfinished);
    close_message_base(temp.base);
}

/// A Compress killed between its renames: its header copy, which fits the text file, alone.
void cut_off_compress(TempBase& temp) {
    std::filesystem::copy_file(temp.path(header_file_name), temp.path(header_copy_file_name));
}

TEST(UtilCutOffPair, AWriteNamesTheStepThatFinishesThePair) {
    struct Case {
        const char* what;
        void (*cut_off)(TempBase&);
        bool repair_finishes;
    };
    for (const Case& c :
         {Case{"restore", cut_off_restore, false}, Case{"Compress", cut_off_compress, true}}) {
        TempBase temp;
        temp.write({{.body = "One\r"}, {.body = "Two\r"}});
        c.cut_off(temp);
        const UtilRun run = run_util_on({"mark", "1", "--deleted", "-d", temp.dir()});
        EXPECT_EQ(run.status, 3) << c.what << ": " << run.err;
        const std::string step =
            c.repair_finishes
                ? "start papyron, or run 'papyron-util repair -d " + temp.dir() + "', to finish it"
                : "start papyron to finish it";
        EXPECT_NE(run.err.find("A Compress has not finished"), std::string::npos) << run.err;
        EXPECT_NE(run.err.find(": " + step + "\n"), std::string::npos) << c.what << ": " << run.err;
    }
}

}  // namespace
