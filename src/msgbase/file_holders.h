#pragma once
// Which other processes have a file open: a Compress replaces the message files, and a
// program that keeps them open (a board's host mode) would go on writing into the old ones.
#include <sys/types.h>

#include <string>
#include <vector>

struct FileHolder {
    std::string program;  // its name as the system knows it
    pid_t pid = 0;
    std::string path;  // which of the files asked about it holds
};

/// A file asked about: which one it is (it may no longer have a name) and the path to name.
struct HeldFile {
    dev_t device = 0;
    ino_t inode = 0;
    std::string path;
};
/// The files at the paths (a missing one is left out), or the files open as fds.
std::vector<HeldFile> files_at(const std::vector<std::string>& paths);
std::vector<HeldFile> open_files(const std::vector<int>& fds,
                                 const std::vector<std::string>& paths);

/// The processes other than this one, and other than instances of this same program (by its
/// file or its name) or the system's other program (they follow a replaced base by
/// themselves), that hold one of the files open for writing (a reader holds up nothing). On Linux
/// from /proc/PID/fd of every process this user may look at, matched by device and inode; empty
/// where the system offers no such view. A file that does not exist has no holder.
std::vector<FileHolder> other_holders(const std::vector<HeldFile>& files);
std::vector<FileHolder> other_holders(const std::vector<std::string>& paths);

/// The holders that are still there after a few looks a little apart: a program that opens
/// the files for each message and closes them again is not one that holds them.
std::vector<FileHolder> lasting_holders(const std::vector<HeldFile>& files);
