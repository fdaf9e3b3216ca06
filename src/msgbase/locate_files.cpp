// Finding and opening the two message files.
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "msgbase/link_targets.h"
#include "msgbase/message_base.h"

namespace {

/// The name under which a message file exists in a directory ("" for the current one),
/// whatever its case: a base copied from a PC disk holds PCPLUS.HDR. The exact lower-case
/// name wins, then the first matching name in byte order, so the choice never depends on
/// the directory's order. Empty when there is none.
std::string existing_name(const std::string& prefix, const char* name, const FileOps& ops) {
    std::string found;
    std::vector<std::string> names;
    if (ops.list_directory(prefix.empty() ? "." : prefix, names) != 0) return found;
    for (const std::string& entry : names) {
        if (strcasecmp(entry.c_str(), name) != 0) continue;
        struct stat status;
        const std::string path = prefix + entry;
        // A link that leads nowhere counts, so that opening the base can say so.
        const bool found_file = ops.path_status(path, status) == 0
                                    ? !S_ISDIR(status.st_mode)
                                    : ops.link_status(path, status) == 0;
        if (!found_file) continue;
        if (entry == name) return entry;
        if (found.empty() || found > entry) found = entry;
    }
    return found;
}

/// Uses the directory when both files exist in it.
bool use_if_complete(MessageBase& base, const std::string& prefix, const FileOps& ops) {
    std::string header = existing_name(prefix, header_file_name, ops);
    std::string text = existing_name(prefix, text_file_name, ops);
    if (header.empty() || text.empty()) return false;
    base.directory_prefix = prefix;
    base.header_path = prefix + header;
    base.text_path = prefix + text;
    return true;
}

/// A directory's files, by their existing names or the lower-case ones.
void use_directory(MessageBase& base, const std::string& prefix, const FileOps& ops) {
    std::string header = existing_name(prefix, header_file_name, ops);
    std::string text = existing_name(prefix, text_file_name, ops);
    base.directory_prefix = prefix;
    base.header_path = prefix + (header.empty() ? header_file_name : header);
    base.text_path = prefix + (text.empty() ? text_file_name : text);
}

constexpr int read_write_flags = O_RDWR | O_CREAT;
// Never waits: a pipe in a message file's place must not hold a reading tool for ever.
constexpr int read_only_flags = O_RDONLY | O_NONBLOCK;

/// Opens both files with flags and counts the messages; on failure nothing stays open.
bool open_both(MessageBase& base, FileFailure& failure, int flags, const FileOps& ops) {
    const FileStep step = flags == read_only_flags ? FileStep::reading : FileStep::opening;
    base.header_file = ops.open_file(base.header_path, flags);
    if (base.header_file < 0) {
        failure = call_failure(errno, base.header_path, step);
        return false;
    }
    base.text_file = ops.open_file(base.text_path, flags);
    if (base.text_file < 0) {
        failure = call_failure(errno, base.text_path, step);
        close_message_base(base, ops);
        return false;
    }
    if (!count_messages(base, ops)) {
        failure = call_failure(errno, base.header_path, FileStep::opening);
        close_message_base(base, ops);
        return false;
    }
    return true;
}

}  // namespace

void locate_message_files(MessageBase& base, const char* pcplus, const FileOps& ops) {
    if (use_if_complete(base, "", ops)) return;
    if (pcplus && *pcplus) {
        std::string prefix = pcplus;
        if (prefix.back() != '/') prefix += '/';
        if (use_if_complete(base, prefix, ops)) return;
    }
    use_directory(base, "", ops);
}

void locate_message_files(MessageBase& base) {
    locate_message_files(base, std::getenv("PCPLUS"));
}

void locate_message_files_in(MessageBase& base, const std::string& directory, const FileOps& ops) {
    std::string prefix = directory;
    if (!prefix.empty() && prefix.back() != '/') prefix += '/';
    use_directory(base, prefix, ops);
}

bool open_message_base(MessageBase& base, FileFailure& failure, const FileOps& ops) {
    return check_base_files(base, failure, ops) && open_both(base, failure, read_write_flags, ops);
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

bool open_message_base_read_only(MessageBase& base, FileFailure& failure, const FileOps& ops) {
    // A directory, a pipe or a device in a file's place would be waited on or misread.
    return check_base_files(base, failure, ops) && open_both(base, failure, read_only_flags, ops);
}

std::string open_failure_sentence(const MessageBase& base, const FileFailure& failure) {
    const char* what = failure.path == base.text_path ? "message text file" : "header file";
    return std::string("Cannot open the ") + what + " " + failure.path + ": " + failure.reason();
}

void close_message_base(MessageBase& base, const FileOps& ops) {
    if (base.header_file >= 0) ops.close_file(base.header_file);
    if (base.text_file >= 0) ops.close_file(base.text_file);
    base.header_file = -1;
    base.text_file = -1;
}
