#include "util/export_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

[[noreturn]] void fail(const std::string& what, const std::string& path, int error) {
    throw UtilError(exit_status::unreadable,
                    "Cannot " + what + " " + path + ": " + std::strerror(error));
}

bool same_file(const struct stat& a, int fd) {
    struct stat b;
    return fstat(fd, &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

ExportFile::ExportFile(const std::string& path, const OpenedBase& opened) : path_(path) {
    struct stat status;
    const bool exists = stat(path.c_str(), &status) == 0;
    if (exists &&
        (same_file(status, opened.base.header_file) || same_file(status, opened.base.text_file)))
        throw UsageError("-o " + path + " is a file of the message base itself");
    if (exists && !S_ISREG(status.st_mode)) {
        fd_ = open(path.c_str(), O_WRONLY | O_CLOEXEC);
        if (fd_ < 0) fail("open", path, errno);
    } else {
        temporary_ = path + ".partial-XXXXXX";
        fd_ = mkostemp(temporary_.data(), O_CLOEXEC);
        if (fd_ < 0) fail("create a file beside", path, errno);
        // mkostemp makes the file private; an export gets the mode of any new file.
        const mode_t mask = umask(0);
        umask(mask);
        fchmod(fd_, 0666 & ~mask);
    }
    out_ = std::make_unique<Output>(fd_, path);
}

ExportFile::~ExportFile() {
    if (fd_ >= 0) close(fd_);
    if (!temporary_.empty()) unlink(temporary_.c_str());
}

void ExportFile::commit() {
    out_->flush();
    const int fd = fd_;
    fd_ = -1;
    if (close(fd) != 0) fail("write", path_, errno);
    if (temporary_.empty()) return;
    if (std::rename(temporary_.c_str(), path_.c_str()) != 0)
        fail("rename the export to", path_, errno);
    temporary_.clear();
}
