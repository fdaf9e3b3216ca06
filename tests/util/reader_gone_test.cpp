// A reader that goes away (| head) is no failure of a reading command: it ends at once,
// quietly, with status 0. A writing command's listing that cannot be delivered still changes
// nothing and says so (status 3).
#include <string>
#include <vector>

#include "support/util_binary.h"
#include "support/util_write.h"

namespace {

/// Enough messages that every long output overruns a pipe's buffer (64 KiB) before its
/// reader has taken the first line.
void write_many(TempBase& temp) {
    std::vector<TestMessage> messages(3000);
    for (TestMessage& message : messages) message.body = "A line of text to read\r";
    temp.write(messages);
}

TEST(UtilReaderGone, AReadingCommandEndsQuietlyWhenItsReaderGoes) {
    TempBase temp;
    write_many(temp);
    const std::vector<std::vector<std::string>> commands = {
        {"list"},  {"show", "1-3000"}, {"search", "line"}, {"export"}, {"export", "--json"},
        {"stats"}, {"check"},          {"list", "--json"},
    };
    for (std::vector<std::string> args : commands) {
        const std::string what = args.front() + (args.size() > 1 ? " " + args[1] : "");
        args.insert(args.end(), {"-d", temp.dir()});
        for (const StdoutTo output : {StdoutTo::closed_pipe, StdoutTo::first_line}) {
            const BinaryRun ran = run_util_binary(args, output);
            EXPECT_EQ(ran.status, 0) << what << " to a " << name_of(output) << ": " << ran.err;
            EXPECT_EQ(ran.err, "") << what << " to a " << name_of(output);
        }
    }
}

TEST(UtilReaderGone, AWritingCommandsListingToAGoneReaderMarksNothing) {
    TempBase temp;
    write_many(temp);
    const FilesOnDisk before(temp);
    const BinaryRun ran = run_util_binary({"purge", "--keep-last", "1", "--yes", "-d", temp.dir()},
                                          StdoutTo::first_line);
    EXPECT_EQ(ran.status, 3) << ran.err;
    EXPECT_NE(ran.err.find("broken pipe; nothing was changed"), std::string::npos) << ran.err;
    EXPECT_TRUE(FilesOnDisk(temp) == before);
}

}  // namespace
