#pragma once
// A directory for the fuzz targets that run papyron-util on real files: one for the whole
// run, in memory where the system has it, removed when the run ends.
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "fuzz/fuzz_support.h"

class FuzzScratchDirectory {
  public:
    explicit FuzzScratchDirectory(const char* name) {
        path_ = (std::filesystem::exists("/dev/shm") ? "/dev/shm/" : "/tmp/") + std::string(name) +
                "-XXXXXX";
        FUZZ_CHECK(mkdtemp(path_.data()) != nullptr);
    }
    ~FuzzScratchDirectory() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    FuzzScratchDirectory(const FuzzScratchDirectory&) = delete;
    FuzzScratchDirectory& operator=(const FuzzScratchDirectory&) = delete;
    const std::string& path() const { return path_; }

  private:
    std::string path_;
};
