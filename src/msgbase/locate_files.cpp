// Finding and opening the two message files.
#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "msgbase/link_targets.h"
#include "msgbase/message_base.h"

namespace {

/// The name under which a message file exists in a directory ("" for the current one),
/// whatever its case: a base copied from a PC disk holds PCPLUS.HDR. The exact lower-case
/// name wins, then the first matching name in byte order, so the choice never depends on
/// the directory's order. Empty when there is none.
std::string existing_name(const std::string& prefix, const char* name) {
    std::string found;
    DIR* dir = opendir(prefix.empty() ? "." : prefix.c_str());
    if (!dir) return found;
    while (const dirent* entry = readdir(dir)) {
        if (strcasecmp(entry->d_name, name) != 0) continue;
        struct stat status;
        std::string path = prefix + entry->d_name;
        // A link that leads nowhere counts, so that opening the base can say so.
        const bool found_file = stat(path.c_str(), &status) == 0
                                    ? !S_ISDIR(status.st_mode)
                                    : lstat(path.c_str(), &status) == 0;
        if (!found_file) continue;
        if (std::strcmp(entry->d_name, name) == 0) {
            found = name;
            break;
        }
        if (found.empty() || found > entry->d_name) found = entry->d_name;
    }
    closedir(dir);
    return found;
}

/// Uses the directory when both files exist in it.
bool use_if_complete(MessageBase& base, const std::string& prefix) {
    std::string header = existing_name(prefix, header_file_name);
    std::string text = existing_name(prefix, text_file_name);
    if (header.empty() || text.empty()) return false;
    base.directory_prefix = prefix;
    base.header_path = prefix + header;
    base.text_path = prefix + text;
    return true;
}

/// A directory's files, by their existing names or the lower-case ones.
void use_directory(MessageBase& base, const std::string& prefix) {
    std::string header = existing_name(prefix, header_file_name);
    std::string text = existing_name(prefix, text_file_name);
    base.directory_prefix = prefix;
    base.header_path = prefix + (header.empty() ? header_file_name : header);
    base.text_path = prefix + (text.empty() ? text_file_name : text);
}

int open_or_create(const std::string& path) {
    return open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
}

int open_for_reading(const std::string& path) {
    // Never waits: a pipe in a message file's place must not hold a reading tool for ever.
    return open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
}

/// Opens both files with open_file and counts the messages; on failure nothing stays open.
bool open_both(MessageBase& base, FileFailure& failure, int (*open_file)(const std::string&)) {
    base.header_file = open_file(base.header_path);
    if (base.header_file < 0) {
        failure = call_failure(errno, base.header_path, FileStep::opening);
        return false;
    }
    base.text_file = open_file(base.text_path);
    if (base.text_file < 0) {
        failure = call_failure(errno, base.text_path, FileStep::opening);
        close_message_base(base);
        return false;
    }
    if (!count_messages(base)) {
        failure = call_failure(errno, base.header_path, FileStep::opening);
        close_message_base(base);
        return false;
    }
    return true;
}

}  // namespace

void locate_message_files(MessageBase& base, const char* pcplus) {
    if (use_if_complete(base, "")) return;
    if (pcplus && *pcplus) {
        std::string prefix = pcplus;
        if (prefix.back() != '/') prefix += '/';
        if (use_if_complete(base, prefix)) return;
    }
    use_directory(base, "");
}

void locate_message_files(MessageBase& base) {
    locate_message_files(base, std::getenv("PCPLUS"));
}

void locate_message_files_in(MessageBase& base, const std::string& directory) {
    std::string prefix = directory;
    if (!prefix.empty() && prefix.back() != '/') prefix += '/';
    use_directory(base, prefix);
}

bool open_message_base(MessageBase& base, FileFailure& failure) {
    return check_base_files(base, failure) && open_both(base, failure, open_or_create);
}

bool count_messages(MessageBase& base, const FileOps& ops) {
    const off_t size = file_size(ops, base.header_file);
    if (size < 0) return false;
    // Records past the 65,535th cannot be addressed; a partial record at the end is not one.
    off_t records = size / static_cast<off_t>(header_record_size);
    base.message_count =
        static_cast<std::uint16_t>(records < max_message_count ? records : max_message_count);
    return true;
}

bool open_message_base_read_only(MessageBase& base, FileFailure& failure) {
    // A directory, a pipe or a device in a file's place would be waited on or misread.
    return check_base_files(base, failure) && open_both(base, failure, open_for_reading);
}

std::string open_failure_sentence(const MessageBase& base, const FileFailure& failure) {
    const char* what = failure.path == base.text_path ? "message text file" : "header file";
    return std::string("Cannot open the ") + what + " " + failure.path + ": " + failure.reason();
}

void close_message_base(MessageBase& base) {
    if (base.header_file >= 0) close(base.header_file);
    if (base.text_file >= 0) close(base.text_file);
    base.header_file = -1;
    base.text_file = -1;
}
