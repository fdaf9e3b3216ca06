#pragma once
// The exit statuses of papyron-util, for scripts and timed events to act on.
#include <stdexcept>
#include <string>

namespace exit_status {
constexpr int done = 0;        // done; for check, a clean base
constexpr int nothing = 1;     // nothing matched (list, search), or findings (check)
constexpr int usage = 2;       // the command line is wrong; the usage line goes with it
constexpr int unreadable = 3;  // a file cannot be opened, read or written
constexpr int busy = 4;        // a write refused: another program is using the base
}  // namespace exit_status

/// A failure that ends the command: its status and one line for standard error.
class UtilError : public std::runtime_error {
  public:
    UtilError(int status, const std::string& message)
        : std::runtime_error(message), status_(status) {}
    int status() const { return status_; }

  private:
    int status_;
};

/// The output could not be written (a closed pipe, a full disk): status 3.
class OutputError : public UtilError {
  public:
    explicit OutputError(const std::string& message)
        : UtilError(exit_status::unreadable, message) {}
};

/// The reader of the output went away (a closed pipe: | head). A reading command ends there
/// quietly with status 0; a writing command reports it as any other failed output.
class ReaderGone : public OutputError {
  public:
    using OutputError::OutputError;
};

/// A command line that cannot be carried out: exit status 2, with the command's usage line.
class UsageError : public UtilError {
  public:
    explicit UsageError(const std::string& message) : UtilError(exit_status::usage, message) {}
};
