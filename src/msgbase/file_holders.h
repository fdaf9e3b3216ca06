#pragma once
// Which other processes have a file open: a Compress replaces the message files, and a
// program that keeps them open (a board's host mode) would go on writing into the old ones.
#include <sys/types.h>

#include <string>
#include <vector>

#include "msgbase/failure.h"

struct FileOps;
const FileOps& system_file_ops();

struct FileHolder {
    std::string program;  // its name as the system knows it
    pid_t pid = 0;
    std::string path;  // which of the files asked about it holds
    // Not 0: the file could not be looked at (this errno), so any program may hold it: a
    // possible holder, with no program or process.
    int error = 0;
};

/// A file asked about: which one it is (it may no longer have a name) and the path to name.
struct HeldFile {
    dev_t device = 0;
    ino_t inode = 0;
    std::string path;
    int error = 0;  // not 0: it could not be looked at (this errno), and counts as held
};
/// The files at the paths (a missing one is left out), or the files open as fds, looked at
/// through ops, again once when a look fails.
std::vector<HeldFile> files_at(const std::vector<std::string>& paths,
                               const FileOps& ops = system_file_ops());
std::vector<HeldFile> open_files(const std::vector<int>& fds, const std::vector<std::string>& paths,
                                 const FileOps& ops = system_file_ops());

/// "program (process pid)", or for a file that could not be looked at, who holds it unknown.
std::string holder_name(const FileHolder& holder);
/// Why a write that replaces the files is refused for the holders found: a file that could
/// not be looked at is that look's failure (the holders then emptied: none is known), else
/// the first holder's file held open.
FileFailure held_open_failure(std::vector<FileHolder>& holders, FileStep step);

/// The processes other than this one, and other than instances of this same program (by its
/// file or its name) or the system's other program (they follow a replaced base by
/// themselves), that hold one of the files open for writing (a reader holds up nothing). On Linux
/// from /proc/PID/fd of every process this user may look at, matched by device and inode; empty
/// where the system offers no such view. A file that does not exist has no holder; one that
/// could not be looked at has a possible holder (FileHolder::error), and then only
/// such holders are given.
std::vector<FileHolder> other_holders(const std::vector<HeldFile>& files);
std::vector<FileHolder> other_holders(const std::vector<std::string>& paths);

/// The holders that are still there after a few looks a little apart: a program that opens
/// the files for each message and closes them again is not one that holds them.
std::vector<FileHolder> lasting_holders(const std::vector<HeldFile>& files);
