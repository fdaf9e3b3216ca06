#pragma once
// A new pair of message files written as two copies beside the old ones and put in their
// place so that at every instant the disk holds one whole pair: the old one, or the new one
// (whose second rename start-up completes). Compress and replace_message_files write their
// copies through a PairOfCopies; the write lock asks where the pair stands; start-up
// (recover_interrupted_compress) finishes or clears what a cut-off left.
//
//   On disk                          Moved on by                      Start-up finds and does
//   -------------------------------  -------------------------------  -------------------------
//   old pair                         create: a marker left removed,   none: nothing to do (a
//                                    the text copy made               marker alone: removed)
//   text copy alone (old pair whole) create: the header copy made     text_copy_only: removes it
//   both copies (old pair whole)     mark_replacement (replace only):  both_copies: removes the
//                                    the marker written; put_in_place: header copy, the text
//                                    the text copy renamed; discard:  copy, then any marker
//                                    header copy removed first, then  (cleared)
//                                    the text copy, then the marker
//   header copy alone, the marker    put_in_place: the header copy    header_copy_fitting: adds
//     naming it and the text file    renamed (the write lock refuses  the board's records past
//     (a replacement, any numbering) every write meanwhile)           the old count, does the
//                                                                     second rename, removes
//                                                                     the marker
//   header copy alone, no marker     put_in_place: the header copy    header_copy_fitting: adds
//     naming it, fitting (Compress:  renamed (the write lock refuses  the board's records, does
//     new text file, old header)     every write meanwhile)           the second rename
//   header copy alone, no marker     nothing: it belongs to no pair   header_copy_not_fitting:
//     naming it, not fitting                                          left alone, a stray
//   new pair (and the marker)        unmark: the marker removed       none (the marker removed)
//   new pair                         the copies' handles closed       none: nothing to do
//
// The text copy is always created before and removed after the header copy, so a header
// copy alone always means the text copy has already taken the text file's place. A
// replacement (restore, repair) writes its marker, flushed with the directory, after both
// copies are whole and before its first rename, and removes it only after its second, so
// its header copy is never alone without it; Compress writes none, and every pair of copies
// removes a marker left there before it makes its own, so a marker never names a Compress's
// copy. The marker names the copies by device, inode and size as well (msgbase/replace_marker).
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "msgbase/failure.h"
#include "msgbase/file_io.h"
#include "msgbase/message_base.h"

// The copies written beside the message files before they take their places; a header copy
// left there means a Compress that has not finished.
constexpr const char* header_copy_file_name = "PCHDR.TMP";
constexpr const char* text_copy_file_name = "PCMSG.TMP";

/// The file calls of replacing the pair, so that a test can make any one of them fail. The
/// defaults are the system's own; every call reports failure as -1 with errno set.
struct CompressFileOps : FileOps {
    /// Creates a new file read-write, never following a symbolic link nor opening one that
    /// is already there.
    virtual int create_new(const std::string& path) const;
    virtual int set_mode(int fd, mode_t mode) const;
    /// Gives the file an owner and group (nothing to do when it has them already).
    virtual int set_owner(int fd, uid_t owner, gid_t group) const;
    virtual int rename_file(const std::string& from, const std::string& to) const;
    virtual int remove_file(const std::string& path) const;
    virtual int open_directory(const std::string& path) const;
    /// Creates a directory only this user may enter (a backup's, before it is named).
    virtual int make_directory(const std::string& path) const;
    virtual int remove_directory(const std::string& path) const;
    /// Creates a directory and any missing directories above it, as a user's mkdir -p would
    /// (0777 less the umask); 0 when it is there already.
    virtual int make_directories(const std::string& path) const;
    /// The bytes this user may still write on the file system that holds path (statvfs).
    virtual int free_space(const std::string& path, std::uint64_t& bytes) const;
};
const CompressFileOps& system_compress_ops();

/// The header copy and the text copy, next to the message files (the files their links
/// lead to, when they are links).
struct CompressTemporaries {
    std::string header_copy;
    std::string text_copy;
    std::string marker;  // a replacement's, beside the header copy (msgbase/replace_marker)
};
CompressTemporaries temporary_names(const MessageBase& base,
                                    const FileOps& ops = system_file_ops());

/// True when the pair is between its renames: a header copy is there without its text copy,
/// which has already taken the text file's place. With both copies there the old pair is
/// whole; a stray header copy does not count.
bool between_renames(const MessageBase& base, const FileOps& ops = system_file_ops());

/// True when a header copy is there that start-up found to belong to no text file.
bool stray_header_copy(const MessageBase& base, const FileOps& ops = system_file_ops());

/// Flushes the directories that hold the message files to disk; false when that fails.
bool sync_directory(const MessageBase& base, const CompressFileOps& ops);

/// How far putting a new pair in place got.
enum class PairRenames { done, none, text_only };

/// The two copies of one replacement of the pair, from their creation to their renames (or
/// their removal). The first failure is kept, in errno or in words, for failure().
class PairOfCopies {
  public:
    PairOfCopies(const MessageBase& base, const CompressFileOps& ops);
    ~PairOfCopies();  // closes a handle still open; files on disk stay as they are
    PairOfCopies(const PairOfCopies&) = delete;
    PairOfCopies& operator=(const PairOfCopies&) = delete;

    const CompressTemporaries& names() const { return names_; }
    int text_fd() const { return text_fd_; }
    int header_fd() const { return header_fd_; }

    /// Removes copies an earlier run left, then creates the text copy and the header copy,
    /// in that order, each with the owner, group and permission bits of the message file it
    /// replaces (a board running as another user must go on writing it). Refused where this
    /// user may not give the new files that owner.
    bool create();
    /// For a replacement of the pair, once both copies are whole and flushed and the text
    /// copy closed: writes the marker that names them (with the old header file's record
    /// count) and flushes it and the directory. discard removes it again.
    bool mark_replacement(unsigned old_records);
    /// After both renames: removes the marker and flushes the directory; false when that
    /// fails (the new pair is whole all the same; start-up removes a marker left alone).
    bool unmark();
    /// Flushes both copies' bytes to disk.
    bool sync_both();
    /// Closes the text copy once it is on disk; the header copy stays open, to be locked
    /// before it becomes the header file.
    bool close_text();
    bool close_header();
    /// Undoes the copying: both handles closed, the header copy removed before the text copy,
    /// so that no moment leaves a header copy alone beside the old text file. errno is kept.
    void discard();
    /// Locks the header copy's handle (it becomes the new header file: an instance that finds
    /// it at the path waits until the caller lets go of it), then renames the text copy and
    /// the header copy onto the files the paths lead to (a link stays a link), flushing the
    /// directory between and after. header_renamed is when the header copy's rename returned
    /// (when it was tried).
    PairRenames put_in_place(std::chrono::steady_clock::time_point& header_renamed);
    /// True once the header copy's rename was made, even where the directory's flush after
    /// it then failed: the new pair is at the paths.
    bool both_renamed() const { return both_renamed_; }

    /// Records the failure of the call that just failed (errno), or a refusal of the file
    /// layer (detail: what varies in its words), unless one is kept already; always false.
    bool fail();
    bool fail(FileRefusal why, std::string detail = {});
    /// The first failure in words, at the step it happened in.
    FileFailure failure(FileStep step) const;

  private:
    bool create_like(int& fd, const std::string& path, int original);
    bool remove_stale(const std::string& path);
    bool close_one(int& fd);
    bool marked_ = false;
    bool both_renamed_ = false;

    const MessageBase& base_;
    const CompressFileOps& ops_;
    CompressTemporaries names_;
    int text_fd_ = -1;
    int header_fd_ = -1;
    int error_ = 0;
    FileRefusal refusal_ = FileRefusal::none;  // a failure that no errno names
    std::string detail_;
};

/// The replaced files' handles, closed when the last owner goes: their final close frees all
/// of their blocks, which takes a while for a large base, so a caller can show the new pair
/// first. Nothing is read or written through them any more.
class ReplacedFiles {
  public:
    ReplacedFiles(int header_file, int text_file, const FileOps& ops)
        : ops_(ops), fds_{header_file, text_file} {}
    ~ReplacedFiles();
    ReplacedFiles(const ReplacedFiles&) = delete;
    ReplacedFiles& operator=(const ReplacedFiles&) = delete;

  private:
    const FileOps& ops_;
    int fds_[2];
};

enum class RecoveryAction {
    none,               // no copy was left
    completed,          // the second rename done: the new pair in place
    cleared,            // cut off before the first rename: the copies removed, the old pair kept
    stray_header_copy,  // a header copy that belongs to no text file here: left alone
    not_finished,       // a file call failed while the header copy was judged or moved: left,
                        // not taken for a stray, so every write stays refused until a start
                        // finishes the job
};

/// What a Compress that was cut off left beside the message files, as start-up judges it.
enum class CompressLeftovers {
    none,
    both_copies,              // cut off before the first rename: start-up removes both
    header_copy_fitting,      // cut off between the renames: start-up does the second (with
                              // the records a board appended since)
    header_copy_not_fitting,  // the header copy alone, not matching the text file: left alone
                              // and named (a stray)
    text_copy_only,           // cut off before its header copy existed: start-up removes it
};
/// Looks, changing nothing (for the tools that only read a base).
CompressLeftovers find_compress_leftovers(const MessageBase& base,
                                          const CompressFileOps& ops = system_compress_ops());

/// True when the pair is between the renames of a replacement (restore, repair) whose marker
/// names it: start-up puts that pair in place as it was written, which a repair would mend.
bool replacement_between_renames(const MessageBase& base,
                                 const CompressFileOps& ops = system_compress_ops());

/// Run at start-up between locating and opening the message files. When the text copy is
/// left, the old pair is whole: removes the copies (and a replacement's marker). When only
/// the header copy is left and a replacement's marker names it and the text file, finishes
/// that replacement (finish_cut_off_replace). When only the header copy is left and
/// it fits the text file (its records number 1 to n and their bodies lie back to back from
/// byte 0 to the end of the text file, or to where a board's own appends then run to the
/// end, their records in the old header file, which are added to it), does the second
/// rename. Any other header copy is left alone and remembered in the base as a stray, so
/// that it is not taken for a Compress in progress.
RecoveryAction recover_interrupted_compress(MessageBase& base,
                                            const CompressFileOps& ops = system_compress_ops());

/// Writes a board's records into a header copy behind its first records, numbered on from
/// there, and flushes it: what start-up adds before it finishes a cut-off job.
bool append_records_to_copy(int fd, unsigned records, std::vector<MessageHeader> board,
                            const CompressFileOps& ops);
