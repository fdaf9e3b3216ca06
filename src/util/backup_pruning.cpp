// --keep-backups: the older backups of this base removed, and nothing that this tool did not
// write: a directory of another name, of another base, or holding anything else is left.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <vector>

#include "util/backup.h"
#include "util/exit_status.h"

namespace {

/// A backup of this base: its path and what orders it (the moment, then the -N after it).
struct FoundBackup {
    std::string path;
    std::string moment;
    unsigned extra = 0;
    // The moments have equal length, so comparing them as text is comparing times. The suffix is
    // compared as a number: as text, 10 would come before 9.
    bool operator<(const FoundBackup& other) const {
        return moment != other.moment ? moment < other.moment : extra < other.extra;
    }
};

// A file that cannot be opened gives an empty string. That never equals the origin text, so a
// directory without a readable origin file is not taken for a backup.
std::string contents_of(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

/// True when the directory holds the files a backup is made of and nothing else.
bool holds_only_backup_files(const std::filesystem::path& dir) {
    static const std::set<std::string> ours = {header_file_name, text_file_name,
                                               backup_origin_file_name};
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(dir, error)) {
        // is_regular_file follows links, hence the separate test for a symlink. A subdirectory
        // also fails here.
        if (!ours.count(entry.path().filename().string()) || !entry.is_regular_file(error) ||
            entry.is_symlink(error))
            return false;
    }
    // A directory that cannot be opened runs no loop and must not pass as clean, so the error
    // decides.
    return !error;
}

std::vector<FoundBackup> backups_of(const MessageBase& base, const std::string& dir) {
    // At most nine digits after the moment, so the number always fits an unsigned.
    static const std::regex name(R"(pcplus-(\d{8}-\d{6})(?:-(\d{1,9}))?)");
    const std::string origin = backup_origin(base);
    std::vector<FoundBackup> found;
    std::error_code error;
    // A dir that is missing or cannot be opened gives an empty list, and so nothing to remove.
    for (const auto& entry : std::filesystem::directory_iterator(dir, error)) {
        std::smatch parts;
        const std::string file = entry.path().filename().string();
        if (!std::regex_match(file, parts, name) || entry.is_symlink(error) ||
            !entry.is_directory(error))
            continue;
        if (contents_of((entry.path() / backup_origin_file_name).string()) != origin ||
            !holds_only_backup_files(entry.path()))
            continue;
        // A name without a suffix counts as 1, which puts it before -2 of the same second.
        found.push_back(
            {entry.path().string(), parts[1].str(),
             parts[2].matched ? static_cast<unsigned>(std::stoul(parts[2].str())) : 1u});
    }
    return found;
}

void remove_backup(const std::string& path) {
    // The origin file goes last: if an earlier unlink fails, the directory is still recognised
    // next time, and ENOENT lets that run pass over files already gone.
    for (const char* file : {header_file_name, text_file_name, backup_origin_file_name}) {
        const std::string name = path + "/" + file;
        if (unlink(name.c_str()) != 0 && errno != ENOENT)
            throw UtilError(exit_status::unreadable,
                            "Cannot remove the older backup " + path + ": " + plain_reason(errno));
    }
    // rmdir refuses a directory that is not empty, so a file added since the check is kept.
    if (rmdir(path.c_str()) != 0)
        throw UtilError(exit_status::unreadable,
                        "Cannot remove the older backup " + path + ": " + plain_reason(errno));
}

}  // namespace

// Written into new backups and compared byte for byte when pruning, so a changed wording would
// leave existing backups unrecognised. The canonical path makes the same base match however it was
// named.
std::string backup_origin(const MessageBase& base) {
    std::error_code error;
    const auto header = std::filesystem::weakly_canonical(base.header_path, error);
    return "a backup by papyron-util of the message base whose header file is " +
           (error ? base.header_path : header.string()) + "\n";
}

unsigned remove_older_backups(const MessageBase& base, const std::string& dir, unsigned keep) {
    if (keep == 0 || dir.empty()) return 0;
    std::vector<FoundBackup> found = backups_of(base, dir);
    // Also keeps the unsigned subtraction below from wrapping.
    if (found.size() <= keep) return 0;
    std::sort(found.begin(), found.end());
    // With 5 found and keep 2, older is 3 and the entries 0 to 2, the oldest, go. A failure throws
    // at once, with those before it already removed.
    const std::size_t older = found.size() - keep;
    for (std::size_t i = 0; i < older; ++i) remove_backup(found[i].path);
    return static_cast<unsigned>(older);
}
