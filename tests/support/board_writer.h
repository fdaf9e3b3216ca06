#pragma once
// The board simulator (devtools/board_sim) run beside a test: a child process appending
// messages to a base without any lock, as a board's host mode does, and what it appended.
//
//   BoardWriter board(temp.dir(), {.count = 3000, .pause_us = 1000});
//   ... Saves, marks, Compresses ...
//   board.wait();                      // true when every message was appended
//   board.bodies();                    // the stored body of each one, in order
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

extern char** environ;

struct BoardOptions {
    unsigned count = 1000;
    unsigned pause_us = 1000;
    bool keep_open = false;
    std::string tag = "BOARD";
};

class BoardWriter {
  public:
    BoardWriter(const std::string& dir, BoardOptions options) : options_(std::move(options)) {
        output_ = dir + ".board-output";
        const std::string program = std::string(PAPYRON_BINARY_DIR) + "/board_sim";
        std::vector<std::string> args = {
            program, dir,         std::to_string(options_.count), std::to_string(options_.pause_us),
            "--tag", options_.tag};
        if (options_.keep_open) args.push_back("--keep-open");
        std::vector<char*> argv;
        for (std::string& arg : args) argv.push_back(arg.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, output_.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
        if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~BoardWriter() {
        stop();
        unlink(output_.c_str());
    }
    /// Ends the writer where it is (between two messages or in the middle of one).
    void stop() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        pid_ = -1;
    }
    BoardWriter(const BoardWriter&) = delete;
    BoardWriter& operator=(const BoardWriter&) = delete;

    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }
    /// True while the writer is still appending.
    bool running() {
        if (pid_ <= 0) return false;
        if (waitpid(pid_, &status_, WNOHANG) == 0) return true;
        pid_ = -1;
        return false;
    }
    /// Waits for the end; true when the writer appended everything it was asked to.
    bool wait() {
        if (pid_ > 0) waitpid(pid_, &status_, 0);
        pid_ = -1;
        return WIFEXITED(status_) && WEXITSTATUS(status_) == 0 && appended() == options_.count;
    }
    /// How many messages the writer says it appended so far.
    unsigned appended() const {
        std::ifstream in(output_);
        std::string line;
        unsigned lines = 0;
        while (std::getline(in, line)) ++lines;
        return lines;
    }
    /// The stored body of each message the writer appended (as devtools/board_sim writes it).
    std::vector<std::string> bodies() const {
        std::vector<std::string> all;
        for (unsigned i = 1; i <= appended(); ++i)
            all.push_back(options_.tag + " " + std::to_string(i) + "\rfrom a caller");
        return all;
    }

  private:
    BoardOptions options_;
    std::string output_;
    pid_t pid_ = -1;
    int status_ = 0;
};
