#pragma once
// The file work of Compress: copying the kept messages into two temporary files, putting
// them in place of the message files, and finishing or clearing an interrupted Compress at
// start-up. At every instant the disk holds either the whole old pair or the whole new pair
// (a pair whose second rename is still due counts as new: start-up completes it).
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "msgbase/failure.h"
#include "msgbase/file_holders.h"
#include "msgbase/file_io.h"
#include "msgbase/message_base.h"

// The copies a Compress writes beside the message files before they take their places; a
// header copy left there means a Compress that has not finished.
constexpr const char* header_copy_file_name = "PCHDR.TMP";
constexpr const char* text_copy_file_name = "PCMSG.TMP";

/// The file calls of Compress, so that a test can make any one of them fail. The defaults
/// are the system's own; every call reports failure as -1 with errno set.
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
};
const CompressFileOps& system_compress_ops();

enum class CompressResult {
    compressed,  // the new pair is in place and open
    unchanged,   // nothing was replaced: the old pair is open as it was
    unfinished,  // the text file was replaced but not the header file: the base is closed
};

/// The replaced files' handles, closed when the last outcome that holds them goes: their
/// final close frees all of their blocks, which takes a while for a large base, so a caller
/// can show the rebuilt base first. Nothing is read or written through them any more.
class ReplacedFiles {
  public:
    ReplacedFiles(int header_file, int text_file) : fds_{header_file, text_file} {}
    ~ReplacedFiles();
    ReplacedFiles(const ReplacedFiles&) = delete;
    ReplacedFiles& operator=(const ReplacedFiles&) = delete;

  private:
    int fds_[2];
};

/// What a Compress did: when compressed, the count of the messages kept; otherwise why not.
struct CompressOutcome {
    CompressResult result = CompressResult::unchanged;
    std::uint16_t message_count = 0;
    FileFailure failure;
    // Refused because these programs hold a message file open (a board's host mode).
    std::vector<FileHolder> holders;
    // Compressed by leaving the pair alone: it already was what a Compress writes.
    bool left_alone = false;
    // Messages another program appended to the old files after they were copied, carried
    // into the new pair by an ordinary append, and those that could not be.
    unsigned carried_over = 0;
    unsigned not_carried = 0;
    // From the last look for growth to the second rename: the time in which a board's append
    // split across the renames can still go astray.
    std::chrono::microseconds unguarded{0};
    // When compressed: the old pair, let go of when the outcome goes.
    std::shared_ptr<const ReplacedFiles> replaced_files;
};

/// Under the base's write lock (which brings the base up to date with another instance's
/// writes), and unless another program holds a message file open (then it is refused with
/// the holders, nothing changed) or the new text file would pass the format's 2 GB, and
/// unless the pair already is what it would write (then left alone, left_alone set), rebuilds
/// both files from the messages not marked for deletion, numbered 1 to n in file order with
/// their bodies packed back to back, replaces the message files and reopens the base. A
/// board appends without the lock: after copying, the old files are looked at again and what
/// grew is copied too, until a look finds no growth; after the renames the old files stay
/// open until no other program holds them, and what still arrived in them is carried into
/// the new pair by an ordinary append. When unfinished the base is closed and its
/// message_count 0: nothing may be read or written through the old handles until a start of
/// the program finishes the job.
CompressOutcome compress_files(MessageBase& base,
                               const CompressFileOps& ops = system_compress_ops());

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

/// Run at start-up between locating and opening the message files. When the text copy is
/// left, the old pair is whole: removes the copies. When only the header copy is left and
/// it fits the text file (its records number 1 to n and their bodies lie back to back from
/// byte 0 to the end of the text file, or to where a board's own appends then run to the
/// end, their records in the old header file, which are added to it), does the second
/// rename. Any other header copy is left alone and remembered in the base as a stray, so
/// that it is not taken for a Compress in progress.
RecoveryAction recover_interrupted_compress(MessageBase& base,
                                            const CompressFileOps& ops = system_compress_ops());
