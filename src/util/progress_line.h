#pragma once
// A line on standard error that says how far a long command has come ("importing 12,288 of
// 65,535 messages"), rewritten in place, and only when standard error is a terminal:
// nothing in a log or a pipe.
#include <chrono>
#include <cstddef>
#include <string>

class ProgressLine {
  public:
    /// total 0: not known, the count alone is shown.
    ProgressLine(std::string doing, std::size_t total);
    ~ProgressLine() { clear(); }
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;
    /// Shows done, at most ten times a second.
    void show(std::size_t done);
    /// Takes the line away, so what follows starts on a clean line.
    void clear();

  private:
    std::string doing_;
    std::size_t total_;
    bool terminal_;
    bool shown_ = false;
    std::chrono::steady_clock::time_point next_{};
};
