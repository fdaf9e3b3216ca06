#include "util/export_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "msgbase/compress_files.h"
#include "msgbase/failure.h"
#include "msgbase/link_targets.h"

namespace {

namespace fs = std::filesystem;

// A chain of links longer than this is taken as a loop, as the system takes it.
constexpr int longest_link_chain = 40;

[[noreturn]] void fail(const std::string& what, const std::string& path, int error) {
    throw UtilError(exit_status::unreadable,
                    "Cannot " + what + " " + path + ": " + plain_reason(error));
}

bool same_file(const struct stat& a, int fd) {
    struct stat b;
    return fstat(fd, &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

std::string lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

/// The path that a chain of symbolic links ends at, even where its end does not exist yet:
/// the export is written there, and the links stay links.
std::string end_of_links(std::string path) {
    for (int i = 0; i < longest_link_chain; ++i) {
        std::error_code error;
        if (!fs::is_symlink(fs::symlink_status(path, error))) return path;
        const fs::path link = fs::read_symlink(path, error);
        if (error) return path;
        path = (link.is_absolute() ? link : fs::path(path).parent_path() / link)
                   .lexically_normal()
                   .string();
    }
    fail("follow the links of", path, ELOOP);
}

/// The directory an entry lies in, as the device and inode the system knows it by.
bool directory_identity(const std::string& path, struct stat& status) {
    const std::string dir = directory_of(path);
    return stat(dir.empty() ? "." : dir.c_str(), &status) == 0;
}

/// A UsageError when path names, in any letter case, an entry of the base's directories
/// that the base lives by: its two files (and the files their links lead to) and the two
/// copies of a Compress. Through a link to the directory too: directories are compared as
/// the system knows them.
void refuse_base_entries(const std::string& path, const MessageBase& base) {
    struct stat target_dir;
    if (!directory_identity(path, target_dir)) return;  // the export cannot be made there anyway
    const std::string name = lower(fs::path(path).filename().string());
    std::vector<std::string> entries = {base.header_path, base.text_path,
                                        link_target(base.header_path), link_target(base.text_path)};
    for (const std::string& place : std::vector<std::string>(entries)) {
        entries.push_back(directory_of(place) + header_file_name);
        entries.push_back(directory_of(place) + text_file_name);
        entries.push_back(directory_of(place) + header_copy_file_name);
        entries.push_back(directory_of(place) + text_copy_file_name);
    }
    for (const std::string& entry : entries) {
        struct stat entry_dir;
        if (lower(fs::path(entry).filename().string()) == name &&
            directory_identity(entry, entry_dir) && entry_dir.st_dev == target_dir.st_dev &&
            entry_dir.st_ino == target_dir.st_ino)
            throw UsageError("-o " + path + " is an entry of the message base itself (" +
                             fs::path(entry).filename().string() + ")");
    }
}

/// The mode of a new file as the umask makes it.
mode_t mode_by_umask() {
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

}  // namespace

ExportFile::ExportFile(const std::string& path, const OpenedBase& opened) : path_(path) {
    if (path.empty()) throw UsageError("-o needs a file name (- for standard output)");
    const std::string target = end_of_links(path);
    struct stat status;
    // /dev/stdout on a pipe ends at a link of the system's own that names no path
    // ("pipe:[...]"): the path itself leads to the pipe.
    const bool exists = stat(target.c_str(), &status) == 0 || stat(path.c_str(), &status) == 0;
    if (exists &&
        (same_file(status, opened.base.header_file) || same_file(status, opened.base.text_file)))
        throw UsageError("-o " + path + " is a file of the message base itself");
    refuse_base_entries(target, opened.base);
    if (exists && !S_ISREG(status.st_mode)) {
        fd_ = open(path.c_str(), O_WRONLY | O_CLOEXEC);
        if (fd_ < 0) fail("open", path, errno);
    } else {
        target_ = target;
        temporary_ = target + ".partial-XXXXXX";
        fd_ = mkostemp(temporary_.data(), O_CLOEXEC);  // 0600 until commit says otherwise
        if (fd_ < 0) fail("create a file beside", target, errno);
        if (exists) keep_owner_and_mode(status);
    }
    out_ = std::make_unique<Output>(fd_, path);
}

/// The file replaced keeps its owner, group and mode: a private export stays private.
void ExportFile::keep_owner_and_mode(const struct stat& existing) {
    kept_mode_ = existing.st_mode & 07777;
    struct stat made;
    if (fstat(fd_, &made) != 0) fail("look at", temporary_, errno);
    if ((made.st_uid != existing.st_uid || made.st_gid != existing.st_gid) &&
        fchown(fd_, existing.st_uid, existing.st_gid) != 0)
        throw UtilError(exit_status::unreadable,
                        "Cannot give the new " + path_ +
                            " the owner and group of the one it replaces (" + plain_reason(errno) +
                            "); nothing was written");
}

ExportFile::~ExportFile() {
    if (fd_ >= 0) close(fd_);
    if (!temporary_.empty()) unlink(temporary_.c_str());
}

void ExportFile::commit(bool holds_private) {
    out_->flush();
    if (!temporary_.empty()) {
        // A new file: private messages are for its owner alone; the rest as any new file.
        const mode_t mode = kept_mode_      ? *kept_mode_
                            : holds_private ? mode_t{0600}
                                            : mode_by_umask();
        if (fchmod(fd_, mode) != 0) fail("set the mode of", temporary_, errno);
    }
    const int fd = fd_;
    fd_ = -1;
    if (close(fd) != 0) fail("write", path_, errno);
    if (temporary_.empty()) return;
    if (std::rename(temporary_.c_str(), target_.c_str()) != 0)
        fail("rename the export to", target_, errno);
    temporary_.clear();
}
