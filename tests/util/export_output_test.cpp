// export -o: never a name the base could take for its own (any letter case, through links),
// written through a symbolic link to the file it names, a file replaced keeping its owner,
// group and mode, a new one private when the export holds private messages.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "support/util_run.h"
#include "support/util_write.h"

namespace {

namespace fs = std::filesystem;

/// A base whose files are named in capitals, as some boards name them; message 2 is private.
void write_capital_base(TempBase& temp) {
    temp.write(
        {{.to = "ALL", .body = "One\r"}, {.to = "BOB", .body = "Two\r", .flags = MSG_PRIVATE}});
    fs::rename(temp.path(header_file_name), temp.path("PCPLUS.HDR"));
    fs::rename(temp.path(text_file_name), temp.path("PCPLUS.MSG"));
}

UtilRun export_to(const TempBase& temp, const std::string& output,
                  std::vector<std::string> more = {}) {
    std::vector<std::string> args = {"export", "-d", temp.dir(), "-o", output};
    args.insert(args.end(), more.begin(), more.end());
    return run_util_on(args);
}

mode_t mode_of(const std::string& path) {
    struct stat status {};
    stat(path.c_str(), &status);
    return status.st_mode & 07777;
}

TEST(UtilExportOutput, ANameTheBaseLivesByIsRefusedInAnyCaseAndThroughLinks) {
    TempBase temp;
    write_capital_base(temp);
    fs::create_directory_symlink(temp.dir(), temp.path("again"));
    fs::create_symlink(temp.path("PCPLUS.HDR"), temp.path("to-header"));
    const std::vector<std::string> refused = {
        temp.path("pcplus.hdr"), temp.path("Pcplus.Msg"),
        temp.path("PCPLUS.MSG"), temp.path("pchdr.tmp"),
        temp.path("PCMSG.TMP"),  temp.path("again/pcplus.msg"),
        temp.path("to-header"),  ""};
    for (const std::string& output : refused) {
        const std::string header = temp.bytes("PCPLUS.HDR"), text = temp.bytes("PCPLUS.MSG");
        const UtilRun run = export_to(temp, output);
        EXPECT_EQ(run.status, 2) << output << ": " << run.err;
        EXPECT_EQ(temp.bytes("PCPLUS.HDR"), header);
        EXPECT_EQ(temp.bytes("PCPLUS.MSG"), text);
    }
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(temp.dir()))
        names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"PCPLUS.HDR", "PCPLUS.MSG", "again", "to-header"}));
    // Another name beside the base is an ordinary export.
    EXPECT_EQ(export_to(temp, temp.path("pcplus.txt")).status, 0);
}

TEST(UtilExportOutput, ALinkIsWrittenThroughAndAReplacedFileKeepsItsOwnerGroupAndMode) {
    TempBase temp;
    write_capital_base(temp);
    fs::create_directory(temp.path("out"));
    temp.write_file("out/archive.txt", "last night's");
    chmod(temp.path("out/archive.txt").c_str(), 0640);
    const bool root = geteuid() == 0;
    if (root) {
        ASSERT_EQ(chown(temp.path("out/archive.txt").c_str(), 1234, 5678), 0);
    }
    fs::create_symlink("archive.txt", temp.path("out/latest"));
    ASSERT_EQ(export_to(temp, temp.path("out/latest")).status, 0);
    EXPECT_TRUE(fs::is_symlink(temp.path("out/latest")));
    EXPECT_NE(temp.bytes("out/archive.txt").find("To: ALL"), std::string::npos)
        << temp.bytes("out/archive.txt");
    EXPECT_EQ(mode_of(temp.path("out/archive.txt")), 0640);
    if (root) {
        struct stat status {};
        stat(temp.path("out/archive.txt").c_str(), &status);
        EXPECT_EQ(status.st_uid, 1234u);
        EXPECT_EQ(status.st_gid, 5678u);
    }
    // A link that leads to no file yet: the file is made where it leads.
    fs::create_symlink("made.txt", temp.path("out/dangling"));
    ASSERT_EQ(export_to(temp, temp.path("out/dangling"), {"--range", "1"}).status, 0);
    EXPECT_TRUE(fs::is_symlink(temp.path("out/dangling")));
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(temp.path("out/made.txt"))));
}

TEST(UtilExportOutput, ANewFileIsPrivateWhenTheExportHoldsAPrivateMessage) {
    TempBase temp;
    write_capital_base(temp);
    const mode_t mask = umask(022);
    EXPECT_EQ(export_to(temp, temp.path("all.txt")).status, 0);
    EXPECT_EQ(export_to(temp, temp.path("public.txt"), {"--range", "1"}).status, 0);
    EXPECT_EQ(export_to(temp, temp.path("all.mbox"), {"--format", "mbox"}).status, 0);
    umask(mask);
    EXPECT_EQ(mode_of(temp.path("all.txt")), 0600);
    EXPECT_EQ(mode_of(temp.path("all.mbox")), 0600);
    EXPECT_EQ(mode_of(temp.path("public.txt")), 0644);
}

// /dev/stdout and /proc/self/fd/N are links of the system's own that lead to no path when
// the output is a pipe: the pipe is written through them.
TEST(UtilExportOutput, ALinkToAPipeIsWrittenThrough) {
    TempBase temp;
    write_capital_base(temp);
    int pipe_ends[2];
    ASSERT_EQ(pipe(pipe_ends), 0);
    const UtilRun run = export_to(temp, "/proc/self/fd/" + std::to_string(pipe_ends[1]));
    close(pipe_ends[1]);
    std::string written(4096, '\0');
    const ssize_t got = read(pipe_ends[0], written.data(), written.size());
    close(pipe_ends[0]);
    EXPECT_EQ(run.status, 0) << run.err;
    written.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    EXPECT_NE(written.find("To: BOB"), std::string::npos) << written;
}

}  // namespace
