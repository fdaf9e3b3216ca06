// Finding the processes that hold a file open, from /proc.
#include "msgbase/file_holders.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "msgbase/file_io.h"

namespace {

constexpr int looks_for_lasting = 3;
constexpr auto time_between_looks = std::chrono::milliseconds(30);
// The programs of this system: each takes the lock for every write and follows a replaced
// base by itself, so none of them is a holder that a Compress must wait for or refuse for.
constexpr const char* system_programs[] = {"papyron", "papyron-util"};

bool same_file(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

/// The process number a /proc entry names, or 0 for the entries that are not processes.
pid_t pid_of(const char* name) {
    char* end = nullptr;
    const long pid = std::strtol(name, &end, 10);
    return *name && !*end && pid > 0 ? static_cast<pid_t>(pid) : 0;
}

std::string program_name(const std::string& proc_dir) {
    std::string name;
    std::ifstream comm(proc_dir + "/comm");
    std::getline(comm, name);
    return name.empty() ? "unknown" : name;
}

/// This program as the system knows it: its file, and its name (another build of it, or an
/// installed copy, has another file but the same name).
struct OwnProgram {
    bool file_known = false;
    struct stat file {};
    std::string name = program_name("/proc/self");
    OwnProgram() { file_known = stat("/proc/self/exe", &file) == 0; }
};

/// True when the process runs this program or another program of this system.
bool same_program(const std::string& proc_dir, const OwnProgram& own) {
    struct stat program;
    if (own.file_known && stat((proc_dir + "/exe").c_str(), &program) == 0 &&
        same_file(program, own.file))
        return true;
    const std::string name = program_name(proc_dir);
    return name == own.name || std::find(std::begin(system_programs), std::end(system_programs),
                                         name) != std::end(system_programs);
}

/// True when the process opened the descriptor for reading only: a reader never writes into
/// the files, so it holds up nothing.
bool opened_for_reading(const std::string& proc_dir, const char* fd_name) {
    std::ifstream info(proc_dir + "/fdinfo/" + fd_name);
    std::string field;
    while (info >> field) {
        if (field != "flags:") continue;
        unsigned long flags = 0;
        info >> std::oct >> flags;
        return info && (flags & O_ACCMODE) == O_RDONLY;
    }
    return false;
}

/// True when a descriptor could not be looked at because the process may not be: the system
/// decides that once for the whole process (the container's init lists hundreds of
/// descriptors and refuses each), so the rest need not be tried. Reading the link itself
/// tells that refusal from one of the file it leads to, which concerns that file alone.
bool process_refuses(int fd_dir, const char* name) {
    if (errno != EACCES && errno != EPERM) return false;
    char target[1];
    return readlinkat(fd_dir, name, target, sizeof target) < 0 &&
           (errno == EACCES || errno == EPERM);
}

/// Which of the files the process has open, one flag per file; empty when it has none (or
/// may not be looked at: another user's process, or one that has just ended).
std::vector<bool> files_open_in(const std::string& proc_dir, const std::vector<HeldFile>& ids) {
    DIR* fds = opendir((proc_dir + "/fd").c_str());
    if (!fds) return {};
    std::vector<bool> found(ids.size(), false);
    bool any = false;
    while (const dirent* entry = readdir(fds)) {
        struct stat status;
        if (entry->d_name[0] == '.') continue;
        if (fstatat(dirfd(fds), entry->d_name, &status, 0) != 0) {
            if (process_refuses(dirfd(fds), entry->d_name)) break;
            continue;
        }
        for (std::size_t i = 0; i < ids.size(); ++i)
            if (status.st_dev == ids[i].device && status.st_ino == ids[i].inode &&
                !opened_for_reading(proc_dir, entry->d_name))
                any = found[i] = true;
    }
    closedir(fds);
    return any ? found : std::vector<bool>{};
}

}  // namespace

namespace {

/// A look at a file, taken again once when it fails.
template <typename Look>
HeldFile looked_at(const std::string& path, const Look& look) {
    struct stat status;
    if (look(status) == 0 || look(status) == 0) return {status.st_dev, status.st_ino, path};
    return {0, 0, path, errno};
}

}  // namespace

std::vector<HeldFile> files_at(const std::vector<std::string>& paths, const FileOps& ops) {
    std::vector<HeldFile> files;
    for (const std::string& path : paths) {
        HeldFile file =
            looked_at(path, [&](struct stat& status) { return ops.path_status(path, status); });
        if (file.error != ENOENT) files.push_back(std::move(file));
    }
    return files;
}

std::vector<HeldFile> open_files(const std::vector<int>& fds, const std::vector<std::string>& paths,
                                 const FileOps& ops) {
    std::vector<HeldFile> files;
    for (std::size_t i = 0; i < fds.size() && i < paths.size(); ++i)
        files.push_back(
            looked_at(paths[i], [&](struct stat& status) { return ops.status(fds[i], status); }));
    return files;
}

std::string holder_name(const FileHolder& holder) {
    if (holder.error != 0)
        return "a program not known (" + holder.path +
               " cannot be looked at: " + plain_reason(holder.error) + ")";
    return holder.program + " (process " + std::to_string(holder.pid) + ")";
}

FileFailure held_open_failure(std::vector<FileHolder>& holders, FileStep step) {
    const FileHolder first = holders.front();
    if (first.error != 0) {
        holders.clear();
        return call_failure(first.error, first.path, step);
    }
    FileFailure failure = refusal_failure(FileRefusal::files_held_open, step);
    failure.path = first.path;
    return failure;
}

std::vector<FileHolder> other_holders(const std::vector<std::string>& paths) {
    return other_holders(files_at(paths));
}

std::vector<FileHolder> other_holders(const std::vector<HeldFile>& ids) {
    std::vector<FileHolder> holders;
    // Not known to be free: the safe side is to take it for held, and whoever holds the
    // others changes nothing (the waits wait, the refusals refuse).
    for (const HeldFile& file : ids)
        if (file.error != 0) holders.push_back({{}, 0, file.path, file.error});
    if (!holders.empty()) return holders;
    const OwnProgram own;
    DIR* proc = ids.empty() ? nullptr : opendir("/proc");
    if (!proc) return holders;
    const pid_t self = getpid();
    while (const dirent* entry = readdir(proc)) {
        const pid_t pid = pid_of(entry->d_name);
        if (pid == 0 || pid == self) continue;
        const std::string proc_dir = std::string("/proc/") + entry->d_name;
        const std::vector<bool> found = files_open_in(proc_dir, ids);
        // Looked at only for a holder: instances of this program follow a Compress themselves.
        if (found.empty() || same_program(proc_dir, own)) continue;
        for (std::size_t i = 0; i < ids.size(); ++i)
            if (found[i]) holders.push_back({program_name(proc_dir), pid, ids[i].path});
    }
    closedir(proc);
    return holders;
}

std::vector<FileHolder> lasting_holders(const std::vector<HeldFile>& paths) {
    std::vector<FileHolder> holders = other_holders(paths);
    for (int look = 1; look < looks_for_lasting && !holders.empty(); ++look) {
        std::this_thread::sleep_for(time_between_looks);
        const std::vector<FileHolder> again = other_holders(paths);
        std::erase_if(holders, [&](const FileHolder& held) {
            return std::none_of(again.begin(), again.end(), [&](const FileHolder& now) {
                return now.pid == held.pid && now.path == held.path;
            });
        });
    }
    return holders;
}
