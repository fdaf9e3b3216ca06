// The commands that can change many messages act only with --yes, wherever their output goes:
// the real papyron-util run with its output on a terminal, a pipe and a pipe nobody reads.
// Without --yes the files and their times stay as they were; with it, what a command prints
// before its change reaches the output first, or nothing is changed (exit 3). And the night
// taken back: a backup is of the base before the command's first write.
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "support/util_binary.h"
#include "support/util_run.h"
#include "support/util_write.h"

namespace {

/// Five messages, 2 and 4 deleted, 3 private.
std::vector<TestMessage> five_messages() {
    return {{.to = "ALL", .body = "One\r", .date = "01/01/88"},
            {.to = "BOB", .body = "Two\r", .flags = MSG_DELETED, .date = "01/02/88"},
            {.to = "CAROL", .body = "Three\r", .flags = MSG_PRIVATE, .date = "01/03/88"},
            {.to = "DAVE", .body = "Four\r", .flags = MSG_DELETED, .date = "01/04/88"},
            {.to = "EVE", .body = "Five\r", .date = "01/05/88"}};
}

/// Both files' times put far back, so that any write shows in them.
void age_files(const TempBase& temp) {
    const timespec old_times[2] = {{946684800, 0}, {946684800, 0}};
    for (const char* name : {header_file_name, text_file_name})
        utimensat(AT_FDCWD, temp.path(name).c_str(), old_times, 0);
}

struct Command {
    const char* name;
    std::function<std::vector<std::string>(TempBase&)>
        prepare;                // the base made ready; the arguments
    bool prints_before_change;  // what it prints before the change must get out first
};

std::vector<Command> commands() {
    return {
        {"purge",
         [](TempBase&) {
             return std::vector<std::string>{"purge", "--keep-last", "1"};
         },
         true},
        {"mark",
         [](TempBase&) {
             return std::vector<std::string>{"mark", "1-3", "--deleted"};
         },
         false},
        {"compress", [](TempBase&) { return std::vector<std::string>{"compress"}; }, false},
        {"repair",
         [](TempBase& t) {
             t.write_file(header_file_name, t.bytes(header_file_name) + "xx");
             return std::vector<std::string>{"repair"};
         },
         false},
        {"restore",
         [](TempBase& t) {
             std::filesystem::create_directory(t.path("backup"));
             t.write_file("backup/pcplus.hdr", "");
             t.write_file("backup/pcplus.msg", "");
             return std::vector<std::string>{"restore", t.path("backup")};
         },
         true},
        {"import",
         [](TempBase& t) {
             EXPECT_EQ(run_util_on({"export", "--json", "--range", "1", "-o", t.path("one.json"),
                                    "-d", t.dir()})
                           .status,
                       0);
             // The base's own message again: imported only as a duplicate.
             return std::vector<std::string>{"import", "--allow-duplicates", t.path("one.json")};
         },
         false},
    };
}

/// One case of the table: the command on a base of its own, its files aged, run once.
struct Case {
    Case(const Command& command, StdoutTo output, bool yes)
        : what(std::string(command.name) + (yes ? " --yes" : "") + " to a " + name_of(output)) {
        temp.write(five_messages());
        std::vector<std::string> args = command.prepare(temp);
        if (yes) args.push_back("--yes");
        args.insert(args.end(), {"-d", temp.dir()});
        age_files(temp);
        before.emplace(temp);
        ran = run_util_binary(args, output);
    }
    bool unchanged() const { return FilesOnDisk(temp) == *before; }

    std::string what;
    TempBase temp;
    std::optional<FilesOnDisk> before;
    BinaryRun ran;
};

/// Each command with its output to each place, with or without --yes.
void for_each_case(bool yes,
                   const std::function<void(const Command&, StdoutTo, const Case&)>& check) {
    for (const Command& command : commands())
        for (const StdoutTo output : {StdoutTo::terminal, StdoutTo::pipe, StdoutTo::closed_pipe})
            check(command, output, Case(command, output, yes));
}

TEST(UtilPreviewRule, NothingChangesWithoutYesWhereverTheOutputGoes) {
    for_each_case(false, [](const Command&, StdoutTo output, const Case& c) {
        const std::string& what = c.what;
        const BinaryRun& ran = c.ran;
        EXPECT_TRUE(c.unchanged()) << what;
        EXPECT_NE(ran.err.find("nothing was changed"), std::string::npos)
            << what << ": " << ran.err;
        if (output == StdoutTo::closed_pipe) {
            EXPECT_EQ(ran.status, 3) << what << ": " << ran.err;
        } else {
            EXPECT_EQ(ran.status, 0) << what << ": " << ran.err;
            EXPECT_NE(ran.err.find("nothing was changed: give --yes to "), std::string::npos)
                << what;
            EXPECT_NE(ran.out.find("nothing was changed"), std::string::npos)
                << what << ": " << ran.out;
        }
    });
}

TEST(UtilPreviewRule, WithYesTheChangeIsMadeOrAFailedOutputSaysWhatItIs) {
    for_each_case(true, [](const Command& command, StdoutTo output, const Case& c) {
        const std::string& what = c.what;
        const BinaryRun& ran = c.ran;
        if (output != StdoutTo::closed_pipe) {
            EXPECT_EQ(ran.status, 0) << what << ": " << ran.err;
            EXPECT_EQ(ran.err, "") << what;
            EXPECT_FALSE(c.unchanged()) << what;
            return;
        }
        EXPECT_EQ(ran.status, 3) << what << ": " << ran.err;
        EXPECT_NE(ran.err.find("broken pipe"), std::string::npos) << what << ": " << ran.err;
        if (command.prints_before_change) {
            EXPECT_TRUE(c.unchanged()) << what;
            EXPECT_NE(ran.err.find("nothing was changed"), std::string::npos)
                << what << ": " << ran.err;
        } else {
            // Its report comes after the change, and the failure to deliver it says what was done.
            EXPECT_FALSE(c.unchanged()) << what;
            EXPECT_EQ(ran.err.find("nothing was changed"), std::string::npos)
                << what << ": " << ran.err;
        }
    });
}

TEST(UtilPreviewRule, OneMarkAndAPostActWithoutYes) {
    TempBase temp;
    temp.write(five_messages());
    temp.write_file("text.txt", "Hello\n");
    EXPECT_EQ(run_util_on({"mark", "1", "1-1", "--deleted", "-d", temp.dir()}).status, 0);
    EXPECT_EQ(temp.bytes(header_file_name)[header_field::flags_at], MSG_DELETED);
    const UtilRun post = run_util_on({"post", "--to", "A", "--from", "B", "--subject", "C",
                                      temp.path("text.txt"), "-d", temp.dir()});
    EXPECT_EQ(post.status, 0) << post.err;
    EXPECT_EQ(post.out, "6\n");
}

TEST(UtilPreviewRule, APostWhoseNumberCannotBeWrittenOutSaysItWasPosted) {
    TempBase temp;
    temp.write(five_messages());
    temp.write_file("text.txt", "Hello\n");
    const BinaryRun ran = run_util_binary({"post", "--to", "A", "--from", "B", "--subject", "C",
                                           temp.path("text.txt"), "-d", temp.dir()},
                                          StdoutTo::closed_pipe);
    EXPECT_EQ(ran.status, 3);
    EXPECT_NE(ran.err.find("broken pipe; message 6 was posted"), std::string::npos) << ran.err;
    EXPECT_EQ(temp.bytes(header_file_name).size(), 6 * header_record_size);
}

/// The base's files as they are, and as a later restore must give them back.
struct Pair {
    std::string header, text;
    explicit Pair(const std::string& dir)
        : header(bytes_of(dir + "/pcplus.hdr")), text(bytes_of(dir + "/pcplus.msg")) {}
    bool operator==(const Pair&) const = default;
    static std::string bytes_of(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
};

std::string only_backup(const std::string& dir) {
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        found.push_back(entry.path().string());
    EXPECT_EQ(found.size(), 1u);
    return found.empty() ? std::string() : found.front();
}

TEST(UtilNightTakenBack, ABackupOfPurgeAndCompressRestoresThePairAsItWasBeforeThePurge) {
    TempBase temp;
    temp.write(five_messages());
    const Pair before(temp.dir());
    const UtilRun night =
        run_util_on({"purge", "--before", "1988-01-05", "--keep-private", "--yes", "--compress",
                     "--backup", temp.path("backups"), "-d", temp.dir()});
    ASSERT_EQ(night.status, 0) << night.err;
    EXPECT_NE(night.out.find("compressed: 2 messages kept"), std::string::npos) << night.out;
    const std::string backup = only_backup(temp.path("backups"));
    EXPECT_TRUE(Pair(backup) == before);
    const UtilRun restore = run_util_on({"restore", backup, "--yes", "-d", temp.dir()});
    ASSERT_EQ(restore.status, 0) << restore.err;
    EXPECT_TRUE(Pair(temp.dir()) == before);
}

TEST(UtilNightTakenBack, WhatCanRefuseRefusesBeforeTheFirstMark) {
    // A program keeping the text file open (a board's host mode): the Compress would refuse,
    // so nothing is marked and no backup made.
    TempBase temp;
    temp.write(five_messages());
    const FilesOnDisk before(temp);
    {
        const OpenFileHolder holder(temp.path(text_file_name));
        ASSERT_TRUE(holder.holding());
        const UtilRun run = run_util_on({"purge", "--keep-last", "1", "--yes", "--compress",
                                         "--backup", temp.path("backups"), "-d", temp.dir()});
        EXPECT_EQ(run.status, 4) << run.err;
        EXPECT_NE(run.err.find("nothing was changed"), std::string::npos) << run.err;
        EXPECT_TRUE(FilesOnDisk(temp) == before);
        EXPECT_FALSE(std::filesystem::exists(temp.path("backups")));
    }
    // A backup that cannot be made (its directory's place is a file): nothing is marked.
    temp.write_file("in-the-way", "");
    const UtilRun run = run_util_on({"purge", "--keep-last", "1", "--yes", "--compress", "--backup",
                                     temp.path("in-the-way") + "/backups", "-d", temp.dir()});
    EXPECT_EQ(run.status, 3) << run.err;
    EXPECT_NE(run.err.find("no backup was made and nothing was changed"), std::string::npos)
        << run.err;
    EXPECT_TRUE(FilesOnDisk(temp) == before);
}

}  // namespace
