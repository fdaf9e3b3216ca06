#pragma once
// What the parts of Compress share inside the file layer: the copy, the start-up recovery and
// the write lock, which must not write between the two renames.
#include <sys/stat.h>

#include <chrono>
#include <string>

#include "msgbase/base_lock.h"
#include "msgbase/compress_files.h"

/// The header copy and the text copy, next to the message files (the files their links
/// lead to, when they are links).
struct CompressTemporaries {
    std::string header_copy;
    std::string text_copy;
};
CompressTemporaries temporary_names(const MessageBase& base);

/// True when a Compress was cut off between its renames: its header copy is there without
/// its text copy, which has already taken the text file's place. With both copies there the
/// old pair is whole.
bool between_renames(const MessageBase& base);

/// True when a header copy is there that start-up found to belong to no text file.
bool stray_header_copy(const MessageBase& base);

/// Who owns a file, by name where the system knows one: "user bbs, group bbs".
std::string owner_words(const struct stat& status);

/// Flushes the directories that hold the message files to disk; false when that fails.
bool sync_directory(const MessageBase& base, const CompressFileOps& ops);

/// How far putting a new pair in place got.
enum class PairRenames { done, none, text_only };

/// Puts a new pair in place of the message files: the text copy first (until the header file
/// is replaced too, start-up can tell the header copy that belongs to the new text file and
/// finish the job), the directory flushed between the renames and after them, each copy onto
/// the file its path leads to, so that a link stays a link. header_renamed is when the header
/// copy's rename returned (when it was tried).
PairRenames rename_pair_into_place(const MessageBase& base, const CompressTemporaries& names,
                                   const CompressFileOps& ops,
                                   std::chrono::steady_clock::time_point& header_renamed);

/// True when the header copy's records number 1 to n and their bodies lie back to back from
/// byte 0 to the end of the text file: a pair that start-up finishes after a cut-off.
bool header_copy_fits_text(const std::string& header_copy, const std::string& text_path,
                           const CompressFileOps& ops);

/// Locks the whole of an open file as BaseWriteLock does (Compress locks its header copy so,
/// before it becomes the header file); true also when its file system has no such locks.
/// Without a waiter it waits; with one it tries without blocking and asks it between tries,
/// errno EWOULDBLOCK when it gave up.
bool lock_whole_file(int fd, LockWaiter* waiter, const FileOps& ops);
