#include "util/backup.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <filesystem>
#include <vector>

#include "msgbase/file_io.h"
#include "util/exit_status.h"

namespace {

constexpr std::size_t chunk = std::size_t{1} << 20;

std::string moment_name() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[64];
    std::strftime(text, sizeof text, "pcplus-%Y%m%d-%H%M%S", &local);
    return text;
}

bool exists(const std::string& path) {
    struct stat status;
    return lstat(path.c_str(), &status) == 0;
}

/// A name in dir that nothing has yet, neither as the backup nor as its hidden partial form.
std::string free_name(const std::string& dir) {
    const std::string base = moment_name();
    std::string name = base;
    for (int n = 2; exists(dir + "/" + name) || exists(dir + "/." + name + ".partial"); ++n)
        name = base + "-" + std::to_string(n);
    return name;
}

bool sync_path(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool synced = fsync(fd) == 0;
    close(fd);
    return synced;
}

bool write_text_file(const std::string& path, const std::string& text) {
    const int to = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (to < 0) return false;
    const bool written =
        write_all(system_file_ops(), to, text.data(), text.size(), 0) && fsync(to) == 0;
    const int error = errno;
    const bool closed = close(to) == 0;
    errno = written ? errno : error;
    return written && closed;
}

bool copy_into(int from, const std::string& path) {
    const int to = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (to < 0) return false;
    const bool copied = copy_whole_file(from, to) && fsync(to) == 0;
    const int error = errno;
    const bool closed = close(to) == 0;
    errno = copied ? errno : error;
    return copied && closed;
}

[[noreturn]] void fail(const std::string& doing, const std::string& path, int error) {
    throw UtilError(exit_status::unreadable, "Cannot " + doing + " " + path + ": " +
                                                 plain_reason(error) +
                                                 "; no backup was made and nothing was changed");
}

std::uint64_t size_of(int fd) {
    struct stat status;
    return fstat(fd, &status) == 0 ? static_cast<std::uint64_t>(status.st_size) : 0;
}

/// Refuses before any byte is written when dir's file system has no room for both copies.
void require_room(const MessageBase& base, const std::string& dir) {
    struct statvfs room;
    if (statvfs(dir.c_str(), &room) != 0) fail("look at the free space of", dir, errno);
    const std::uint64_t needed = size_of(base.header_file) + size_of(base.text_file);
    const std::uint64_t free = static_cast<std::uint64_t>(room.f_bavail) * room.f_frsize;
    if (needed > free)
        throw UtilError(exit_status::unreadable,
                        "There is no room for the backup in " + dir + ": it needs " +
                            std::to_string(needed) + " bytes and " + std::to_string(free) +
                            " are free; no backup was made and nothing was changed");
}

}  // namespace

bool copy_whole_file(int from, int to, const FileOps& ops) {
    std::vector<std::uint8_t> buffer(chunk);
    off_t at = 0;
    for (;;) {
        const ssize_t got = read_fully(system_file_ops(), from, buffer.data(), buffer.size(), at);
        if (got < 0) return false;
        if (got == 0) break;
        if (!write_all(ops, to, buffer.data(), static_cast<std::size_t>(got), at)) return false;
        at += got;
    }
    return true;
}

std::string back_up_base(const MessageBase& base, const std::string& dir) {
    std::error_code made;
    std::filesystem::create_directories(dir, made);
    if (made) fail("create the backup directory", dir, made.value());
    require_room(base, dir);
    const std::string name = free_name(dir);
    const std::string partial = dir + "/." + name + ".partial";
    const std::string done = dir + "/" + name;
    if (mkdir(partial.c_str(), 0700) != 0) fail("create", partial, errno);
    const std::string header_copy = partial + "/" + header_file_name;
    const std::string text_copy = partial + "/" + text_file_name;
    const std::string origin = partial + "/" + backup_origin_file_name;
    int error = 0;
    if (!copy_into(base.header_file, header_copy) || !copy_into(base.text_file, text_copy) ||
        !write_text_file(origin, backup_origin(base)) || !sync_path(partial) ||
        rename(partial.c_str(), done.c_str()) != 0 || !sync_path(dir))
        error = errno ? errno : EIO;
    if (error == 0) return done;
    unlink(header_copy.c_str());
    unlink(text_copy.c_str());
    unlink(origin.c_str());
    rmdir(partial.c_str());
    if (exists(done)) std::filesystem::remove_all(done, made);
    fail("write the backup", partial, error);
}
