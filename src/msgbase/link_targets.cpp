// Following the message files' links and telling what kind of file a path names.
#include "msgbase/link_targets.h"

#include <sys/stat.h>

#include <utility>

namespace {

struct KindName {
    mode_t kind;
    const char* name;
};

constexpr KindName kind_names[] = {
    {S_IFDIR, "a directory"},   {S_IFCHR, "a character device"}, {S_IFBLK, "a block device"},
    {S_IFIFO, "a pipe (FIFO)"}, {S_IFSOCK, "a socket"},
};

// The mode also carries permission bits, so it is masked with S_IFMT before it is compared with
// the table.
const char* kind_name(mode_t mode) {
    for (const auto& entry : kind_names)
        if ((mode & S_IFMT) == entry.kind) return entry.name;
    return "a file of another kind";
}

FileFailure not_openable(const std::string& path, FileRefusal refusal, std::string detail) {
    FileFailure failure = refusal_failure(refusal, FileStep::opening, std::move(detail));
    failure.path = path;
    return failure;
}

// Looks at the path itself first and then at what it leads to, which tells a missing file
// (accepted) from a link with no target (refused).
bool check_file(const std::string& path, FileFailure& failure, const FileOps& ops) {
    struct stat status;
    if (ops.link_status(path, status) != 0) return true;  // missing: created when opened
    const bool link = S_ISLNK(status.st_mode);
    // This overwrites status with the target's, which is why link was worked out beforehand.
    if (ops.path_status(path, status) != 0) {
        if (!link) return true;
        std::string where;
        // The refusal's detail is where the link points, or "?" when that cannot be read or is
        // empty.
        if (ops.read_link(path, where) != 0 || where.empty()) where.assign(1, '?');
        failure = not_openable(path, FileRefusal::link_leads_nowhere, where);
        return false;
    }
    if (S_ISREG(status.st_mode)) return true;
    failure = not_openable(path, FileRefusal::not_ordinary_file, kind_name(status.st_mode));
    return false;
}

}  // namespace

std::string link_target(const std::string& path, const FileOps& ops) {
    struct stat status;
    if (ops.link_status(path, status) != 0 || !S_ISLNK(status.st_mode)) return path;
    std::string target;
    // An unresolvable chain gives back the link's own path, so the caller gets no sign of the
    // failure.
    return ops.resolve_links(path, target) == 0 ? target : path;
}

std::string directory_of(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    // The slash is kept so that a file name can be appended directly: "a/b" gives "a/", and "b"
    // gives "".
    return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

bool check_base_files(const MessageBase& base, FileFailure& failure, const FileOps& ops) {
    // The text file is checked only once the header file has passed, so failure describes the
    // first one refused.
    return check_file(base.header_path, failure, ops) && check_file(base.text_path, failure, ops);
}
