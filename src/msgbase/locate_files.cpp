// Finding and opening the two message files.
#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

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
        const bool found_file = stat(path.c_str(), &status) == 0 ? !S_ISDIR(status.st_mode)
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

/// The current directory's files, by their existing names or the lower-case ones.
void use_current_directory(MessageBase& base) {
    std::string header = existing_name("", header_file_name);
    std::string text = existing_name("", text_file_name);
    base.directory_prefix.clear();
    base.header_path = header.empty() ? header_file_name : header;
    base.text_path = text.empty() ? text_file_name : text;
}

int open_or_create(const std::string& path) {
    return open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
}

std::string open_failure(const char* what, const std::string& path) {
    return std::string("Cannot open the ") + what + " " + path + ": " + std::strerror(errno);
}

}  // namespace

void locate_message_files(MessageBase& base, const char* pcplus) {
    if (use_if_complete(base, "")) return;
    if (pcplus && *pcplus) {
        std::string prefix = pcplus;
        if (prefix.back() != '/') prefix += '/';
        if (use_if_complete(base, prefix)) return;
    }
    use_current_directory(base);
}

void locate_message_files(MessageBase& base) {
    locate_message_files(base, std::getenv("PCPLUS"));
}

bool open_message_base(MessageBase& base, std::string& error) {
    if (!check_base_files(base, error)) return false;
    base.header_file = open_or_create(base.header_path);
    if (base.header_file < 0) {
        error = open_failure("header file", base.header_path);
        return false;
    }
    base.text_file = open_or_create(base.text_path);
    if (base.text_file < 0) {
        error = open_failure("message text file", base.text_path);
        close_message_base(base);
        return false;
    }
    if (!count_messages(base)) {
        error = open_failure("header file", base.header_path);
        close_message_base(base);
        return false;
    }
    return true;
}

bool count_messages(MessageBase& base) {
    struct stat status;
    if (fstat(base.header_file, &status) != 0) return false;
    // Records past the 65,535th cannot be addressed; a partial record at the end is not one.
    off_t records = status.st_size / static_cast<off_t>(header_record_size);
    base.message_count =
        static_cast<std::uint16_t>(records < max_message_count ? records : max_message_count);
    return true;
}

void close_message_base(MessageBase& base) {
    if (base.header_file >= 0) close(base.header_file);
    if (base.text_file >= 0) close(base.text_file);
    base.header_file = -1;
    base.text_file = -1;
}
