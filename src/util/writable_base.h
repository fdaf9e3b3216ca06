#pragma once
// The base as a writing command sees it: found as the reading commands find it, opened
// read-write (never created), and changed only under the write lock of the full-screen
// program, which a command waits for a few seconds at most.
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "msgbase/base_lock.h"
#include "msgbase/failure.h"
#include "msgbase/message_base.h"
#include "util/base_damage.h"
#include "util/command.h"

/// --wait SECONDS: how long another program's lock is waited for, into seconds.
void add_wait_option(CLI::App& command, double& seconds);
/// --backup DIR (help says when it is taken) and --keep-backups N, which needs it; the
/// --backup option, for the options it needs or excludes.
CLI::Option* add_backup_options(CLI::App& command, std::string& dir, unsigned& keep,
                                const std::string& help);
/// --dry-run (shows says what it shows) and --yes (acts says what it does), which exclude
/// each other; the --dry-run option, for the options that exclude it too.
CLI::Option* add_preview_flags(CLI::App& command, bool& dry_run, bool& yes,
                               const std::string& shows, const std::string& acts);

/// Locates the base for ctx (-d DIR, else as papyron finds it) without opening it.
void locate_for(const UtilContext& ctx, MessageBase& base);

/// While it lives, every write lock the base takes (the file layer's own in append and
/// Compress too) is tried without blocking, a few times a second, for at most wait_seconds
/// each time it is found taken: never waited for for ever. throw_if_gave_up turns a lock
/// given up into a UtilError (4) saying that another program is using the base.
class LockDeadline : public LockWaiter {
  public:
    LockDeadline(MessageBase& base, double wait_seconds);
    ~LockDeadline() override;
    LockDeadline(const LockDeadline&) = delete;
    LockDeadline& operator=(const LockDeadline&) = delete;
    bool keep_waiting() override;
    void stop_waiting() override { waiting_ = false; }
    bool gave_up() const { return gave_up_; }
    void throw_if_gave_up() const;

  private:
    MessageBase& base_;
    double wait_seconds_;
    std::chrono::steady_clock::time_point deadline_;
    bool waiting_ = false;
    bool gave_up_ = false;
};

/// The write lock, taken through the base's deadline and held while it lives. A UtilError
/// (4) when another program keeps it, (3) when it cannot be taken or another Compress has not
/// finished.
class CommandLock {
  public:
    CommandLock(MessageBase& base, const LockDeadline& deadline);

  private:
    std::optional<BaseWriteLock> lock_;
};

/// What a writing command needs of the base before its change: its row in the command table.
enum class BaseFiles {
    none,      // the command makes the base itself (init)
    existing,  // both files must be there; nothing is created
    created,   // made when missing (restore: the backup takes their place whole)
};
enum class DamageCheck {
    refused,           // any error check reports stops the command
    overlaps_allowed,  // but bodies that overlap (a flag or an append does not endanger them)
    by_the_command,    // looked for by the command itself (purge), or none of its business
};
enum class LockHeld {
    whole_command,  // from before the look for damage to the command's end
    for_the_look,   // let go after the look: the command locks each step again (import)
};
struct WriteSetup {
    BaseFiles files = BaseFiles::existing;
    DamageCheck damage = DamageCheck::refused;
    LockHeld lock = LockHeld::whole_command;
};

/// The base set up for a writing command, always in this order: found (-d DIR, else as
/// papyron finds it), both files opened read-write (a UtilError 3 naming the missing file,
/// unless the setup creates them), the --wait deadline set for every lock the base takes,
/// the write lock taken (as CommandLock), and the damage the setup names refused (3).
class WritableBase {
  public:
    WritableBase(const UtilContext& ctx, const WriteSetup& setup);
    ~WritableBase();
    WritableBase(const WritableBase&) = delete;
    WritableBase& operator=(const WritableBase&) = delete;

    MessageBase base;
    const LockDeadline& deadline() const { return *deadline_; }

  private:
    std::optional<LockDeadline> deadline_;
    std::optional<CommandLock> lock_;
};

/// A UtilError (3) when check would report an error that the command cares about: the first
/// of them, and where to go.
void refuse_damaged_base(const MessageBase& base, Overlaps overlaps = Overlaps::refused);
/// The same for the findings of a DamageScan.
void refuse_damage(const MessageBase& base, const std::vector<Finding>& findings,
                   Overlaps overlaps = Overlaps::refused);

/// A change of the files that failed, as a UtilError (3) in plain words, with the next step
/// where there is one.
[[noreturn]] void throw_file_failure(const MessageBase& base, const std::string& what_failed,
                                     const FileFailure& failure);

/// Hands the records of messages first to last to visit in runs (the first's position, the
/// records' bytes, how many), in file order; false (errno set) when a read fails or the file
/// ends first.
bool visit_record_runs(const MessageBase& base, unsigned first, unsigned last,
                       const std::function<void(unsigned, const std::uint8_t*, unsigned)>& visit);
/// Calls visit(position, header) for every message of the open base in file order; false
/// (errno set) when a read fails or the file ends first.
bool visit_headers(const MessageBase& base,
                   const std::function<void(unsigned, const MessageHeader&)>& visit);
/// The same for the messages first to last (positions from 1, last at most message_count).
bool visit_headers(const MessageBase& base, unsigned first, unsigned last,
                   const std::function<void(unsigned, const MessageHeader&)>& visit);

/// The size of one of the base's open files (fd: its header or text file), looked at again
/// once when the look fails. A look that fails twice is a UtilError (3): what_failed, the
/// file and the file layer's words for why; never a size of 0.
constexpr const char* size_look_failed = "A message file's size cannot be looked at";
std::uint64_t open_file_size(const MessageBase& base, int fd,
                             const std::string& what_failed = size_look_failed);

/// True when a command that can change many messages should only show what it would do:
/// with --dry-run, and without --yes wherever its output goes.
bool preview_only(bool dry_run, bool yes);
/// How a preview's report ends: "; nothing was changed (--dry-run)", or without --dry-run
/// "; nothing was changed".
std::string nothing_changed_words(bool dry_run);
/// Runs a preview: show prints it and says whether --yes would change anything; then, unless
/// --dry-run was given, "nothing was changed: give --yes to " + to_do goes to standard error,
/// so that a job run without --yes is not taken for one that acted. An output that cannot be
/// written is a UtilError (3) that says nothing was changed.
int run_preview(UtilContext& ctx, bool dry_run, const std::string& to_do,
                const std::function<bool()>& show);

/// Runs print, a part of what the command prints before its first write (a listing larger
/// than the output's buffer goes out as it is printed): a closed pipe or a full disk is a
/// UtilError (3) that says nothing was changed.
void print_before_change(const std::function<void()>& print);
/// Hands what the command printed so far to its output before its first write, as above.
void flush_before_change(Output& out);
/// After the change: runs print (what the command reports of it) and hands everything to
/// the output; a failed output is a UtilError that says what was changed (changed: "2
/// messages were marked for deletion").
void flush_after_change(Output& out, const std::string& changed,
                        const std::function<void()>& print = nullptr);
