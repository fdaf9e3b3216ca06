#pragma once
// The file that -o names: written beside its final name and renamed into place when
// complete, so a failed export leaves any earlier file whole. Through a symbolic link, the
// file it leads to is the one replaced; a file replaced keeps its owner, group and mode.
// Never one of the base's files, nor a name the base could take for one.
#include <sys/stat.h>

#include <optional>
#include <string>

#include "util/opened_base.h"
#include "util/output.h"

class ExportFile {
  public:
    /// Creates the file beside path (beside the end of its links); a UtilError (3) when it
    /// cannot, a UsageError when path is empty or names, in any letter case, a message file
    /// or a Compress copy of the base (through links too). A path that is no regular file (a
    /// pipe, /dev/stdout) is written directly.
    ExportFile(const std::string& path, const OpenedBase& opened);
    ~ExportFile();
    ExportFile(const ExportFile&) = delete;
    ExportFile& operator=(const ExportFile&) = delete;

    Output& out() { return *out_; }
    /// Flushes, closes and renames into place; a UtilError when any step fails. A new file
    /// gets 0600 when the export holds private messages, else the mode the umask gives.
    void commit(bool holds_private);

  private:
    void keep_owner_and_mode(const struct stat& existing);

    std::string path_;
    std::string target_;  // where the links of path lead: the file replaced
    std::optional<mode_t> kept_mode_;
    std::string temporary_;  // empty when written directly
    int fd_ = -1;
    std::unique_ptr<Output> out_;
};
