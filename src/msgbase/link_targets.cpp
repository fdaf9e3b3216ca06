// Following the message files' links and telling what kind of file a path names.
#include "msgbase/link_targets.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>

namespace {

struct KindName {
    mode_t kind;
    const char* name;
};

constexpr KindName kind_names[] = {
    {S_IFDIR, "a directory"},   {S_IFCHR, "a character device"}, {S_IFBLK, "a block device"},
    {S_IFIFO, "a pipe (FIFO)"}, {S_IFSOCK, "a socket"},
};

const char* kind_name(mode_t mode) {
    for (const auto& entry : kind_names)
        if ((mode & S_IFMT) == entry.kind) return entry.name;
    return "not an ordinary file";
}

bool check_file(const char* what, const std::string& path, std::string& error) {
    struct stat status;
    if (lstat(path.c_str(), &status) != 0) return true;  // missing: created when opened
    const bool link = S_ISLNK(status.st_mode);
    if (stat(path.c_str(), &status) != 0) {
        if (!link) return true;
        char target[PATH_MAX];
        const ssize_t length = readlink(path.c_str(), target, sizeof target - 1);
        const std::string where = length > 0 ? std::string(target, length) : "?";
        error = std::string("Cannot open the ") + what + " " + path + ": it is a link to " + where +
                ", which does not exist";
        return false;
    }
    if (S_ISREG(status.st_mode)) return true;
    error = std::string("Cannot open the ") + what + " " + path + ": it is " +
            kind_name(status.st_mode) + ", not an ordinary file";
    return false;
}

}  // namespace

std::string link_target(const std::string& path) {
    struct stat status;
    if (lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return path;
    char* resolved = realpath(path.c_str(), nullptr);
    if (!resolved) return path;
    std::string target = resolved;
    std::free(resolved);
    return target;
}

std::string directory_of(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

bool check_base_files(const MessageBase& base, std::string& error) {
    return check_file("header file", base.header_path, error) &&
           check_file("message text file", base.text_path, error);
}
