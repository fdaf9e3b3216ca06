#pragma once
// The real papyron-util binary run with its standard output on a terminal, a pipe read to
// its end, a pipe nobody reads, or a pipe whose reader takes one line and goes (| head -1).
//
//   const BinaryRun ran = run_util_binary({"list", "-d", dir}, StdoutTo::first_line);
//   EXPECT_EQ(ran.status, 0);  EXPECT_EQ(ran.err, "");
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

enum class StdoutTo { terminal, pipe, closed_pipe, first_line };

inline const char* name_of(StdoutTo output) {
    switch (output) {
        case StdoutTo::terminal:
            return "terminal";
        case StdoutTo::pipe:
            return "pipe";
        case StdoutTo::closed_pipe:
            return "closed pipe";
        case StdoutTo::first_line:
            return "pipe into head -1";
    }
    return "?";
}

struct BinaryRun {
    int status = -1;  // the exit status, or 128 + the signal that ended it
    std::string out, err;
};

/// What the descriptor gives until its end (EIO for a terminal whose program ended), or up
/// to the first newline only.
inline std::string read_from(int fd, bool first_line_only = false) {
    std::string text;
    char buffer[4096];
    for (;;) {
        const ssize_t got = read(fd, buffer, first_line_only ? 1 : sizeof buffer);
        if (got > 0) {
            text.append(buffer, static_cast<std::size_t>(got));
            if (first_line_only && text.back() == '\n') return text;
        } else if (got < 0 && errno == EINTR) {
            continue;
        } else {
            return text;
        }
    }
}

inline BinaryRun run_util_binary(const std::vector<std::string>& args, StdoutTo output) {
    int out_read = -1, out_write = -1, err_pipe[2];
    if (output == StdoutTo::terminal) {
        if (openpty(&out_read, &out_write, nullptr, nullptr, nullptr) != 0)
            ADD_FAILURE() << "openpty";
    } else {
        int out_pipe[2];
        if (pipe(out_pipe) != 0) ADD_FAILURE() << "pipe";
        out_read = out_pipe[0];
        out_write = out_pipe[1];
    }
    if (output == StdoutTo::closed_pipe) {
        close(out_read);
        out_read = -1;
    }
    if (pipe(err_pipe) != 0) ADD_FAILURE() << "pipe";
    std::vector<const char*> argv = {PAPYRON_UTIL_BINARY};
    for (const std::string& arg : args) argv.push_back(arg.c_str());
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        // Only the parent reads: a read end left open here would keep the pipe's reader alive.
        if (out_read >= 0) close(out_read);
        close(err_pipe[0]);
        const int null = open("/dev/null", O_RDONLY);
        dup2(null, STDIN_FILENO);
        dup2(out_write, STDOUT_FILENO);
        dup2(err_pipe[1], STDERR_FILENO);
        setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
        execv(argv[0], const_cast<char* const*>(argv.data()));
        _exit(127);
    }
    close(out_write);
    close(err_pipe[1]);
    BinaryRun ran;
    if (out_read >= 0) {
        ran.out = read_from(out_read, output == StdoutTo::first_line);
        close(out_read);
    }
    ran.err = read_from(err_pipe[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    ran.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    close(err_pipe[0]);
    return ran;
}
