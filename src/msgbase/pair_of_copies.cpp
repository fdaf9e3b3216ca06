// The pair of copies and the calls that move the pair on disk from the old files to the new.
#include "msgbase/pair_of_copies.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>
#include <utility>

#include "msgbase/base_lock.h"
#include "msgbase/link_targets.h"
#include "msgbase/replace_marker.h"

namespace {

using Clock = std::chrono::steady_clock;

// Any failed look counts as not there, a refused one as much as a missing file.
bool exists(const std::string& path, const FileOps& ops) {
    struct stat status;
    return ops.link_status(path, status) == 0;
}

/// Who owns a file, by name where the system knows one.
std::string owner_words(const struct stat& status) {
    // Both lookups return null for an id the system has no name for; the number stands in then, as
    // in "user 1005, group staff".
    const passwd* user = getpwuid(status.st_uid);
    const group* users = getgrgid(status.st_gid);
    return "user " + (user ? std::string(user->pw_name) : std::to_string(status.st_uid)) +
           ", group " + (users ? std::string(users->gr_name) : std::to_string(status.st_gid));
}

}  // namespace

int CompressFileOps::create_new(const std::string& path) const {
    // O_EXCL makes the call fail when the name is taken, so a file that is already there is never
    // written into. Mode 0600 keeps others out until create_like has given the owner and the final
    // bits.
    return open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
}
int CompressFileOps::set_mode(int fd, mode_t mode) const {
    return fchmod(fd, mode);
}
int CompressFileOps::set_owner(int fd, uid_t owner, gid_t group) const {
    struct stat status;
    // When the file cannot be looked at, the change is tried anyway and its own result is
    // reported.
    if (this->status(fd, status) == 0 && status.st_uid == owner && status.st_gid == group) return 0;
    return fchown(fd, owner, group);
}
int CompressFileOps::rename_file(const std::string& from, const std::string& to) const {
    return rename(from.c_str(), to.c_str());
}
int CompressFileOps::remove_file(const std::string& path) const {
    return unlink(path.c_str());
}
int CompressFileOps::open_directory(const std::string& path) const {
    return open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}
int CompressFileOps::make_directory(const std::string& path) const {
    return mkdir(path.c_str(), 0700);
}
int CompressFileOps::remove_directory(const std::string& path) const {
    return rmdir(path.c_str());
}
int CompressFileOps::make_directories(const std::string& path) const {
    std::error_code made;
    // The call returns false for a directory that is there already, so only the error code tells
    // failure from nothing to do.
    std::filesystem::create_directories(path, made);
    if (!made) return 0;
    errno = made.value();
    return -1;
}
int CompressFileOps::free_space(const std::string& path, std::uint64_t& bytes) const {
    struct statvfs room;
    if (statvfs(path.c_str(), &room) != 0) return -1;
    // f_bavail leaves out the blocks kept for the superuser and counts in units of f_frsize: 1000
    // blocks of 4096 bytes give 4096000.
    bytes = static_cast<std::uint64_t>(room.f_bavail) * room.f_frsize;
    return 0;
}

const CompressFileOps& system_compress_ops() {
    static const CompressFileOps ops;
    return ops;
}

// Each copy goes in the directory of the file its link leads to, because a rename cannot cross
// file systems.
CompressTemporaries temporary_names(const MessageBase& base, const FileOps& ops) {
    const std::string header_dir = directory_of(link_target(base.header_path, ops));
    return {header_dir + header_copy_file_name,
            directory_of(link_target(base.text_path, ops)) + text_copy_file_name,
            header_dir + replace_marker_file_name};
}

// Inode 0 means no stray was noted. Device and inode must both match, so a new header copy made
// later under the same name is not mistaken for the stray.
bool stray_header_copy(const MessageBase& base, const FileOps& ops) {
    struct stat status;
    return base.stray_copy_inode != 0 &&
           ops.path_status(temporary_names(base, ops).header_copy, status) == 0 &&
           status.st_dev == base.stray_copy_device && status.st_ino == base.stray_copy_inode;
}

bool between_renames(const MessageBase& base, const FileOps& ops) {
    const CompressTemporaries names = temporary_names(base, ops);
    return exists(names.header_copy, ops) && !exists(names.text_copy, ops) &&
           !stray_header_copy(base, ops);
}

bool sync_directory(const MessageBase& base, const CompressFileOps& ops) {
    const std::string header_dir = directory_of(link_target(base.header_path, ops));
    const std::string text_dir = directory_of(link_target(base.text_path, ops));
    bool synced = true;
    for (const std::string* dir : {&header_dir, &text_dir}) {
        // One flush is enough when both files share a directory.
        if (dir == &text_dir && text_dir == header_dir) break;
        const int fd = ops.open_directory(dir->empty() ? "." : *dir);
        if (fd < 0) return false;
        // The flush stands before the && so that the second directory is flushed even when the
        // first one failed.
        synced = ops.sync(fd) == 0 && synced;
        const int saved = errno;
        ops.close_file(fd);
        errno = saved;
    }
    return synced;
}

// Base and ops are kept by reference and must outlive this object.
PairOfCopies::PairOfCopies(const MessageBase& base, const CompressFileOps& ops)
    : base_(base), ops_(ops), names_(temporary_names(base, ops)) {}

PairOfCopies::~PairOfCopies() {
    for (const int fd : {header_fd_, text_fd_})
        if (fd >= 0) ops_.close_file(fd);
}

bool PairOfCopies::fail() {
    // An errno of 0 is stored as EIO, since a zero error_ means that no failure is kept yet.
    if (error_ == 0 && refusal_ == FileRefusal::none) error_ = errno ? errno : EIO;
    return false;
}

bool PairOfCopies::fail(FileRefusal why, std::string detail) {
    if (error_ == 0 && refusal_ == FileRefusal::none) {
        refusal_ = why;
        detail_ = std::move(detail);
    }
    return false;
}

FileFailure PairOfCopies::failure(FileStep step) const {
    if (refusal_ != FileRefusal::none) return refusal_failure(refusal_, step, detail_);
    // The size limit stops a copy before the message files themselves reach it.
    if (error_ == EFBIG) return refusal_failure(FileRefusal::copy_too_large, step);
    return call_failure(error_ ? error_ : EIO, {}, step);
}

bool PairOfCopies::remove_stale(const std::string& path) {
    // A file that was not there is as good as removed.
    return ops_.remove_file(path) == 0 || errno == ENOENT || fail();
}

/// The owner is given before the bits, since a change of owner may clear some of them.
bool PairOfCopies::create_like(int& fd, const std::string& path, int original) {
    struct stat status;
    if (ops_.status(original, status) != 0) return fail();
    // The handle goes straight into the member, so discard or the destructor closes it if a later
    // step here fails.
    fd = ops_.create_new(path);
    if (fd < 0) return fail();
    if (ops_.set_owner(fd, status.st_uid, status.st_gid) != 0) {
        if (errno != EPERM) return fail();
        return fail(FileRefusal::owner_not_given, owner_words(status));
    }
    // The mask drops the file type and keeps the permission and set-id bits: 0100664 becomes 0664.
    return ops_.set_mode(fd, status.st_mode & 07777) == 0 || fail();
}

bool PairOfCopies::create() {
    // The chain stops at the first failure, so no copy is created while a leftover could not be
    // removed. The header copy goes before the text copy here too, or a cut-off between the two
    // would look like a pair between its renames.
    return remove_stale(names_.marker) && remove_stale(names_.header_copy) &&
           remove_stale(names_.text_copy) &&
           create_like(text_fd_, names_.text_copy, base_.text_file) &&
           create_like(header_fd_, names_.header_copy, base_.header_file);
}

bool PairOfCopies::sync_both() {
    // Both handles must still be open, so this comes before close_text.
    return (ops_.sync(text_fd_) == 0 && ops_.sync(header_fd_) == 0) || fail();
}

bool PairOfCopies::close_one(int& fd) {
    // The handle is forgotten before the close, so a failed close is not tried again on a number
    // that may belong to another file by then. Closing twice does nothing and succeeds.
    const int closing = std::exchange(fd, -1);
    return closing < 0 || ops_.close_file(closing) == 0 || fail();
}

bool PairOfCopies::close_text() {
    return close_one(text_fd_);
}

bool PairOfCopies::close_header() {
    return close_one(header_fd_);
}

void PairOfCopies::discard() {
    // The clean-up calls below may change errno, and the caller still needs the reason it gave up.
    const int saved = errno;
    for (int* fd : {&header_fd_, &text_fd_})
        if (*fd >= 0) ops_.close_file(std::exchange(*fd, -1));
    ops_.remove_file(names_.header_copy);
    ops_.remove_file(names_.text_copy);
    if (std::exchange(marked_, false)) ops_.remove_file(names_.marker);
    errno = saved;
}

bool PairOfCopies::mark_replacement(unsigned old_records) {
    struct stat header, text;
    // The text copy is looked at by path because its handle is closed by now; the header copy's is
    // still open.
    if (ops_.status(header_fd_, header) != 0 || ops_.path_status(names_.text_copy, text) != 0)
        return fail();
    const ReplaceMarker marker{
        .header_copy_size = static_cast<std::uint64_t>(header.st_size),
        .text_copy_size = static_cast<std::uint64_t>(text.st_size),
        .header_copy_device = static_cast<std::uint64_t>(header.st_dev),
        .header_copy_inode = static_cast<std::uint64_t>(header.st_ino),
        .text_copy_device = static_cast<std::uint64_t>(text.st_dev),
        .text_copy_inode = static_cast<std::uint64_t>(text.st_ino),
        .old_records = old_records,
    };
    // Set first: a marker half written is removed by discard all the same.
    marked_ = true;
    // The directory is flushed after the marker is written, so that the marker's name is on disk
    // before the first rename.
    return (write_replace_marker(names_.marker, marker, ops_) && sync_directory(base_, ops_)) ||
           fail();
}

bool PairOfCopies::unmark() {
    // Cleared even if the removal fails, so a later discard leaves the marker alone. A failure
    // here is only returned, not kept for failure().
    marked_ = false;
    return ops_.remove_file(names_.marker) == 0 && sync_directory(base_, ops_);
}

PairRenames PairOfCopies::put_in_place(Clock::time_point& header_renamed) {
    lock_whole_file(header_fd_, nullptr, ops_);
    const std::string header_target = link_target(base_.header_path, ops_);
    if (ops_.rename_file(names_.text_copy, link_target(base_.text_path, ops_)) != 0) {
        fail();
        return PairRenames::none;
    }
    if (!sync_directory(base_, ops_)) {
        fail();
        // The new text file is in place already, so the header copy is the only header that fits
        // it: calling discard after this would remove it.
        return PairRenames::text_only;
    }
    const bool renamed = ops_.rename_file(names_.header_copy, header_target) == 0;
    // Reading the clock comes between the rename and fail(), which takes its reason from errno.
    const int rename_error = errno;
    both_renamed_ = renamed;
    header_renamed = Clock::now();
    errno = rename_error;
    if (renamed && sync_directory(base_, ops_)) return PairRenames::done;
    fail();
    // Also returned when both renames were made and only the last flush failed; both_renamed()
    // tells the two cases apart.
    return PairRenames::text_only;
}

ReplacedFiles::~ReplacedFiles() {
    for (const int fd : fds_)
        if (fd >= 0) ops_.close_file(fd);
}
