#pragma once
// The lock that keeps two instances working on one message base from interleaving their
// writes. It is an open-file-description lock on the header file, so it leaves no file of
// its own beside the base and is not lost when the process closes another handle of the
// same file; a Compress that replaces the header file is noticed and the new file locked.
#include <cerrno>
#include <string>

#include "msgbase/message_base.h"

/// What a program does while another one holds the lock of its base: the screen says so and
/// lets the operator give up; the file layer only asks.
class LockWaiter {
  public:
    virtual ~LockWaiter() = default;
    /// Called each time the lock was found taken: waits a little (a tenth of a second or so)
    /// and returns true to try again, false to give up.
    virtual bool keep_waiting() = 0;
    /// Called once when a wait ends, the lock taken or not.
    virtual void stop_waiting() = 0;
    /// Called between the short pauses of a Compress that, holding the lock, waits for
    /// another program (holder, in words) to close the files it replaced: true to wait on,
    /// false to stop waiting. stop_waiting follows when the wait ends.
    virtual bool keep_waiting_for(const std::string& holder) {
        (void)holder;
        return true;
    }
    /// Called between the short pauses of a job that, holding the lock, waits for a board
    /// that has written a message's body into the replaced text file to write its record:
    /// true to wait on, false to stop waiting. stop_waiting follows when the wait ends.
    virtual bool keep_waiting_for_record() { return true; }
};

class BaseWriteLock {
  public:
    /// Waits until this process alone may write the base at its paths (asking the base's
    /// lock_waiter, if it has one, while another program holds the lock). When the base is
    /// open, brings it up to date under the lock: reopens both files when another instance
    /// replaced them (and counts that in replaced_count), and takes message_count afresh
    /// from the header file's size (another instance may have appended). Taken while this
    /// base already holds it (an append or Compress under a caller's lock), it waits for
    /// nothing and only brings the base up to date. Never taken at once through two bases of
    /// one process: the second would wait for the first for ever. The lock's file calls go
    /// through ops, which must outlive it.
    explicit BaseWriteLock(MessageBase& base, const FileOps& ops = system_file_ops());
    ~BaseWriteLock();
    BaseWriteLock(const BaseWriteLock&) = delete;
    BaseWriteLock& operator=(const BaseWriteLock&) = delete;

    /// True when the lock is held and an open base is open on the files at its paths.
    bool held() const { return error_ == 0 && !compress_unfinished_; }
    /// True when a Compress (another instance's, cut off between its renames) left its header
    /// copy without its text copy beside an open base: the text file is the new one and the
    /// header file the old one, so nothing is reopened or written until a start of the
    /// program finishes the job.
    bool compress_unfinished() const { return compress_unfinished_; }
    /// The errno of the failure when not held; EWOULDBLOCK when the wait was given up.
    int error() const { return error_; }
    bool gave_up() const { return error_ == EWOULDBLOCK; }
    /// Why it is not held, as a failure: a Compress not finished, the wait given up (both
    /// refusals, naming no file), or the errno of the lock on the header file at path.
    FileFailure failure(const std::string& path) const;

  private:
    MessageBase& base_;
    const FileOps& ops_;
    int fd_ = -1;
    int error_ = 0;
    bool compress_unfinished_ = false;
    bool outermost_ = false;  // this lock set base.write_locked, and clears it
};

/// Locks the whole of an open file as BaseWriteLock does (a new header file is locked so
/// before it takes the header file's place); true also when its file system has no such
/// locks. Without a waiter it waits; with one it tries without blocking and asks it between
/// tries, errno EWOULDBLOCK when it gave up.
bool lock_whole_file(int fd, LockWaiter* waiter, const FileOps& ops = system_file_ops());

/// Brings an open base up to date with the files at its paths without the lock, as the main
/// screen does while it waits for a key: reopens both files when another program replaced
/// them (and counts that in replaced_count) and takes message_count afresh. Nothing is done
/// (false) while another instance's Compress is between its renames, or when that fails.
bool follow_files_at_paths(MessageBase& base, const FileOps& ops = system_file_ops());
