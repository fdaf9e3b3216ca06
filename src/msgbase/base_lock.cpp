// Locking the message base for one write, and following a Compress by another instance.
#include "msgbase/base_lock.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "msgbase/pair_of_copies.h"

namespace {

/// 0 when the path names the file open as fd, ESTALE when it names another one (or none),
/// else the errno of the failed look-up.
int path_check(int fd, const std::string& path, const FileOps& ops) {
    struct stat at_path, open_file;
    if (ops.status(fd, open_file) != 0) return errno;
    if (ops.path_status(path, at_path) != 0) return errno == ENOENT ? ESTALE : errno;
    return at_path.st_dev == open_file.st_dev && at_path.st_ino == open_file.st_ino ? 0 : ESTALE;
}

bool taken_elsewhere(int code) {
    return code == EAGAIN || code == EACCES;
}

/// Reopens an open base when a file at its paths is no longer the one it has open (the old
/// handles stay when the new files cannot be opened), and recounts the messages. False,
/// with errno set, when that fails.
bool refresh_message_base(MessageBase& base, const FileOps& ops) {
    const int header_check = path_check(base.header_file, base.header_path, ops);
    const int text_check = path_check(base.text_file, base.text_path, ops);
    for (int check : {header_check, text_check}) {
        if (check == 0 || check == ESTALE) continue;
        errno = check;  // the paths cannot be looked at: keep the files open as they are
        return false;
    }
    if (header_check == 0 && text_check == 0) return count_messages(base, ops);
    // Another instance put new files at the paths: open those, and only then let go of ours.
    MessageBase fresh = base;
    FileFailure failure;
    if (!open_message_base(fresh, failure, ops)) return false;
    close_message_base(base, ops);
    base = fresh;
    ++base.replaced_count;
    return true;
}

}  // namespace

bool lock_whole_file(int fd, LockWaiter* waiter, const FileOps& ops) {
    bool waited = false;
    int code = 0;  // 0: locked (or no locks here)
    while (ops.lock_whole(fd, waiter == nullptr) != 0) {
        if (errno == EINTR) continue;
        if (!waiter || !taken_elsewhere(errno)) {
            // A file system without such locks: one instance writes as it always could.
            if (errno != EINVAL && errno != ENOLCK && errno != EOPNOTSUPP) code = errno;
            break;
        }
        waited = true;
        if (!waiter->keep_waiting()) {
            code = EWOULDBLOCK;
            break;
        }
    }
    if (waited) waiter->stop_waiting();
    errno = code;
    return code == 0;
}

FileFailure BaseWriteLock::failure(const std::string& path) const {
    if (compress_unfinished_) return refusal_failure(FileRefusal::compress_unfinished);
    if (gave_up()) return refusal_failure(FileRefusal::base_in_use);
    return call_failure(error_, path);
}

bool follow_files_at_paths(MessageBase& base, const FileOps& ops) {
    return base.header_file >= 0 && !between_renames(base, ops) && refresh_message_base(base, ops);
}

namespace {

/// Opens and locks the header file at the base's path as fd (the new file when it was
/// replaced while this process waited); 0, or the errno of the failure.
int lock_header_at_path(const MessageBase& base, const FileOps& ops, int& fd) {
    for (;;) {
        // Created when missing, as opening the base would: the lock needs the file itself.
        fd = ops.open_file(base.header_path, O_RDWR | O_CREAT);
        if (fd < 0) return errno;
        if (!lock_whole_file(fd, base.lock_waiter, ops)) return errno;
        const int check = path_check(fd, base.header_path, ops);
        if (check != ESTALE) return check;
        // Replaced while this process waited (a Compress by the holder): lock the new file.
        ops.close_file(fd);
    }
}

}  // namespace

BaseWriteLock::BaseWriteLock(MessageBase& base, const FileOps& ops) : base_(base), ops_(ops) {
    if (!base.write_locked) error_ = lock_header_at_path(base, ops, fd_);
    if (error_ == 0 && base.header_file >= 0) {
        compress_unfinished_ = between_renames(base, ops);
        if (!compress_unfinished_ && !refresh_message_base(base, ops)) error_ = errno ? errno : EIO;
    }
    if (!held() && fd_ >= 0) {
        ops.close_file(fd_);
        fd_ = -1;
    }
    outermost_ = fd_ >= 0;
    if (outermost_) base.write_locked = true;
}

BaseWriteLock::~BaseWriteLock() {
    if (outermost_) base_.write_locked = false;
    if (fd_ >= 0) ops_.close_file(fd_);  // closing the last handle of the description unlocks
}
