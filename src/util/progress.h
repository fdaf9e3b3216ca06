#pragma once
// How far a long job has gone, on one line of standard error while it is a terminal: a
// count and a bar, drawn at most ten times a second and erased at the end. Nothing at all
// when standard error is a file or a pipe, or with -q, so a log or a cron mail never gets it.
//
//   Progress progress(!ctx.quiet, "Importing", messages.size(), "messages");
//   for (...) { ...; progress.advance(1); }
#include <chrono>
#include <cstdint>
#include <string>

class Progress {
  public:
    /// wanted: false for none at all (-q, or output that is itself on the terminal).
    /// total 0: not known, the count alone is shown.
    Progress(bool wanted, std::string doing, std::uint64_t total, std::string unit);
    ~Progress();  // erases the line
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;

    void advance(std::uint64_t by) { set(done_ + by); }
    void set(std::uint64_t done);
    /// Takes the line away now, so that what follows starts on a clean line.
    void clear();
    /// Whether a line is shown at all.
    bool shown() const { return fd_ >= 0; }

  private:
    void draw();
    int fd_ = -1;
    std::string doing_, unit_;
    std::uint64_t total_, done_ = 0;
    std::size_t columns_ = 80;
    std::chrono::steady_clock::time_point next_draw_{};
    bool drawn_ = false;
};

/// The line itself, for the given width: "Importing  1,234 of 5,000 messages [####....]".
std::string progress_line(const std::string& doing, std::uint64_t done, std::uint64_t total,
                          const std::string& unit, std::size_t columns);
