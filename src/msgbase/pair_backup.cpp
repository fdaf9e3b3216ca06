// The backup of a pair: copied into a hidden directory, flushed, and only then named.
#include "msgbase/pair_backup.h"

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <vector>

#include "msgbase/file_io.h"
#include "msgbase/replace_files.h"

namespace {

constexpr std::size_t chunk = std::size_t{1} << 20;

bool exists(const std::string& path, const FileOps& ops) {
    struct stat status;
    return ops.link_status(path, status) == 0;
}

std::string hidden_form(const std::string& dir, const std::string& name) {
    return dir + "/." + name + ".partial";
}

/// A name in dir that nothing has yet, neither as a backup nor in its hidden form.
std::string free_name(const std::string& dir, const std::string& name, const FileOps& ops) {
    std::string free = name;
    for (int n = 2; exists(dir + "/" + free, ops) || exists(hidden_form(dir, free), ops); ++n)
        free = name + "-" + std::to_string(n);
    return free;
}

/// The directories on the way to dir that are not there yet, the deepest first: those that
/// making dir creates, and the only ones a refused backup may take away again.
std::vector<std::string> missing_directories(const std::string& dir, const FileOps& ops) {
    std::vector<std::string> missing;
    std::filesystem::path at = std::filesystem::path(dir).lexically_normal();
    if (!at.has_filename()) at = at.parent_path();  // "a/b/" is "a/b"
    struct stat status;
    // Only what is surely not there: a directory that could not be looked at is not ours.
    for (; !at.empty() && ops.link_status(at.string(), status) != 0 && errno == ENOENT;
         at = at.parent_path()) {
        missing.push_back(at.string());
        if (at == at.parent_path()) break;
    }
    return missing;
}

void remove_directories(const std::vector<std::string>& made, const CompressFileOps& ops) {
    for (const std::string& dir : made) ops.remove_directory(dir);
}

PairBackup failed(BackupStep step, const std::string& path, int error) {
    PairBackup backup;
    backup.step = step;
    backup.path = path;
    backup.error = error ? error : EIO;
    return backup;
}

/// Refused before any byte is written when dir's file system has no room for both copies.
bool has_room(const MessageBase& base, const std::string& dir, const CompressFileOps& ops,
              PairBackup& refusal) {
    std::uint64_t room = 0;
    if (ops.free_space(dir, room) != 0) {
        refusal = failed(BackupStep::looking_at_room, dir, errno);
        return false;
    }
    const off_t header = file_size(ops, base.header_file);
    const off_t text = header < 0 ? -1 : file_size(ops, base.text_file);
    if (text < 0) {
        refusal =
            failed(BackupStep::reading, header < 0 ? base.header_path : base.text_path, errno);
        return false;
    }
    refusal.needed = static_cast<std::uint64_t>(header) + static_cast<std::uint64_t>(text);
    refusal.free = room;
    if (refusal.needed <= refusal.free) return true;
    refusal.step = BackupStep::no_room;
    refusal.path = dir;
    return false;
}

/// Creates path and fills it with fill(fd), flushed and closed; false with errno set.
template <typename Fill>
bool write_new_file(const std::string& path, const CompressFileOps& ops, const Fill& fill) {
    const int to = ops.create_new(path);
    if (to < 0) return false;
    const bool written = fill(to) && ops.sync(to) == 0;
    const int error = errno;
    const bool closed = ops.close_file(to) == 0;
    if (!written) errno = error;
    return written && closed;
}

bool copy_into(int from, const std::string& path, const CompressFileOps& ops) {
    return write_new_file(path, ops, [&](int to) { return copy_whole_file(from, to, ops); });
}

bool write_note(const BackupNote& note, const std::string& dir, const CompressFileOps& ops) {
    return write_new_file(dir + "/" + note.name, ops, [&](int to) {
        return write_all(ops, to, note.text.data(), note.text.size(), 0);
    });
}

bool sync_path(const std::string& path, const CompressFileOps& ops) {
    const int fd = ops.open_directory(path);
    if (fd < 0) return false;
    const bool synced = ops.sync(fd) == 0;
    const int error = errno;
    ops.close_file(fd);
    errno = error;
    return synced;
}

/// Both copies and the notes in the hidden directory, then the directory under its name.
bool write_backup(const MessageBase& base, const std::string& partial, const std::string& done,
                  const std::string& dir, const std::vector<BackupNote>& notes,
                  const CompressFileOps& ops) {
    if (!copy_into(base.header_file, partial + "/" + header_file_name, ops) ||
        !copy_into(base.text_file, partial + "/" + text_file_name, ops))
        return false;
    for (const BackupNote& note : notes)
        if (!write_note(note, partial, ops)) return false;
    return sync_path(partial, ops) && ops.rename_file(partial, done) == 0 && sync_path(dir, ops);
}

/// What a failed backup left, wherever it got to: the files, then their directory.
void remove_backup(const std::string& at, const std::vector<BackupNote>& notes,
                   const CompressFileOps& ops) {
    ops.remove_file(at + "/" + header_file_name);
    ops.remove_file(at + "/" + text_file_name);
    for (const BackupNote& note : notes) ops.remove_file(at + "/" + note.name);
    ops.remove_directory(at);
}

}  // namespace

bool copy_whole_file(int from, int to, const FileOps& ops) {
    std::vector<std::uint8_t> buffer(chunk);
    off_t at = 0;
    for (;;) {
        const ssize_t got = read_fully(ops, from, buffer.data(), buffer.size(), at);
        if (got < 0) return false;
        if (got == 0) break;
        if (!write_all(ops, to, buffer.data(), static_cast<std::size_t>(got), at)) return false;
        at += got;
    }
    return true;
}

PairBackup back_up_pair(const MessageBase& base, const std::string& dir, const std::string& name,
                        const std::vector<BackupNote>& notes, const CompressFileOps& ops) {
    const std::vector<std::string> made = missing_directories(dir, ops);
    if (ops.make_directories(dir) != 0) {
        const int error = errno;
        remove_directories(made, ops);
        return failed(BackupStep::making_directory, dir, error);
    }
    PairBackup backup;
    if (!has_room(base, dir, ops, backup)) {
        remove_directories(made, ops);
        return backup;
    }
    const std::string free = free_name(dir, name, ops);
    const std::string partial = hidden_form(dir, free);
    const std::string done = dir + "/" + free;
    if (ops.make_directory(partial) != 0) {
        const int error = errno;
        remove_directories(made, ops);
        return failed(BackupStep::creating, partial, error);
    }
    if (write_backup(base, partial, done, dir, notes, ops)) {
        backup.path = done;
        return backup;
    }
    const int error = errno;
    remove_backup(exists(partial, ops) ? partial : done, notes, ops);
    remove_directories(made, ops);
    return failed(BackupStep::writing, partial, error);
}

ReplaceOutcome put_backup_in_place(MessageBase& base, const MessageBase& backup,
                                   const CompressFileOps& ops) {
    return replace_message_files(
        base,
        [&](int text_copy, int header_copy, FileFailure&) {
            return copy_whole_file(backup.text_file, text_copy, ops) &&
                   copy_whole_file(backup.header_file, header_copy, ops);
        },
        ops);
}
