#pragma once
// The file that -o names: written beside its final name and renamed into place when
// complete, so a failed export leaves any earlier file whole. Never one of the base's files.
#include <string>

#include "util/opened_base.h"
#include "util/output.h"

class ExportFile {
  public:
    /// Creates the file beside path; a UtilError (3) when it cannot, a UsageError when path
    /// is one of the base's own files. A path that is no regular file (a pipe, /dev/stdout)
    /// is written directly.
    ExportFile(const std::string& path, const OpenedBase& opened);
    ~ExportFile();
    ExportFile(const ExportFile&) = delete;
    ExportFile& operator=(const ExportFile&) = delete;

    Output& out() { return *out_; }
    /// Flushes, closes and renames into place; a UtilError when any step fails.
    void commit();

  private:
    std::string path_;
    std::string temporary_;  // empty when written directly
    int fd_ = -1;
    std::unique_ptr<Output> out_;
};
