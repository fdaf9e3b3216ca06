/*
 * Prepares a message base for a command that writes, and holds the steps such commands share:
 * options, refusals, previews and reads of the header file. WritableBase finds and opens the base,
 * installs a LockDeadline, takes a CommandLock and looks for damage, in that order, and undoes it
 * in reverse. The deadline works through base.lock_waiter, so it must be installed before the lock
 * is tried. Output that fails is reported together with what became of the files, so the user
 * knows whether the change was made.
 */
#include "util/writable_base.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "msgbase/file_io.h"
#include "util/base_damage.h"
#include "util/failure_words.h"
#include "util/hints.h"

namespace {

// The sleep between two tries for a lock, so a wait can run over its time by about this much.
constexpr auto retry_pause = std::chrono::milliseconds(100);

// %g leaves out needless zeros: 5.0 becomes "5" and 0.5 stays "0.5".
std::string seconds_text(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", seconds);
    return text;
}

/// A missing file is refused here: opening read-write would create it.
void require_file(const MessageBase& base, const std::string& path) {
    struct stat status;
    if (system_file_ops().path_status(path, status) != 0)
        throw_open_failure(base, call_failure(errno, path, FileStep::opening));
}

}  // namespace

void add_wait_option(CLI::App& command, double& seconds) {
    command
        .add_option("--wait", seconds,
                    "How long to wait for another program using the base (seconds, default 5)")
        ->check(CLI::Range(0.0, 3600.0).description(""))
        ->check(CLI::Validator(
            // Not a number passes every comparison of a range: it is refused in the range's words.
            [](std::string& text) {
                // A validator answers with its error text, and an empty string means that the
                // value is accepted. strtod reads "nan" as a number, which is how such a value
                // gets this far.
                return std::isnan(std::strtod(text.c_str(), nullptr))
                           ? "Value " + text + " not in range 0 to 3600"
                           : std::string();
            },
            ""))
        ->type_name("SECONDS");
}

// --keep-backups is refused without --backup, as there would be no directory to clear. Its range
// starts at 1, so it cannot ask for every backup to be removed.
CLI::Option* add_backup_options(CLI::App& command, std::string& dir, unsigned& keep,
                                const std::string& help) {
    CLI::Option* backup = command.add_option("--backup", dir, help)->type_name("DIR");
    command
        .add_option("--keep-backups", keep,
                    "Then remove all but the newest N backups of this base in DIR (only those this "
                    "tool made)")
        ->type_name("N")
        ->check(CLI::Range(1u, 100000u).description(""))
        ->needs(backup);
    return backup;
}

CLI::Option* add_preview_flags(CLI::App& command, bool& dry_run, bool& yes,
                               const std::string& shows, const std::string& acts) {
    CLI::Option* dry = command.add_flag("--dry-run", dry_run, shows + "; change nothing");
    std::string only = shows;
    // The same words open one help text and stand inside the other, so their first letter is made
    // small: "Show the list" becomes "without it, only show the list". tolower is undefined for
    // negative values, hence the cast to unsigned char.
    if (!only.empty())
        only[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(only[0])));
    command.add_flag("--yes", yes, acts + "; without it, only " + only)->excludes(dry);
    return dry;
}

void locate_for(const UtilContext& ctx, MessageBase& base) {
    if (ctx.directory.empty())
        locate_message_files(base, ctx.pcplus);
    else
        locate_message_files_in(base, ctx.directory);
}

namespace {

void open_for_writing(const UtilContext& ctx, BaseFiles files, MessageBase& base) {
    locate_for(ctx, base);
    // Both files are looked for before open_message_base, which could create them. For the other
    // setups a missing file is no error here.
    if (files == BaseFiles::existing) {
        refuse_missing_base(ctx, base);
        require_file(base, base.header_path);
        require_file(base, base.text_path);
    }
    FileFailure failure;
    if (!open_message_base(base, failure)) throw_open_failure(base, failure);
}

void refuse_damage_for(const MessageBase& base, DamageCheck damage) {
    // Returns before any scan, so a command that looks for itself does not pay for a second one.
    if (damage == DamageCheck::by_the_command) return;
    refuse_damaged_base(base,
                        damage == DamageCheck::refused ? Overlaps::refused : Overlaps::allowed);
}

}  // namespace

WritableBase::WritableBase(const UtilContext& ctx, const WriteSetup& setup) {
    open_for_writing(ctx, setup.files, base);
    // A constructor that throws gets no destructor call, so the catch block repeats the
    // destructor's steps; otherwise the files would stay open.
    try {
        // CommandLock waits through the base's lock_waiter, which this line sets.
        deadline_.emplace(base, ctx.wait_seconds);
        lock_.emplace(base, *deadline_);
        // Looked at under the lock: the copies beside a base whose lock another program
        // holds are a Compress in progress, waited for, not damage.
        refuse_damage_for(base, setup.damage);
        // The deadline stays installed, so the locks the command takes later are bounded too.
        if (setup.lock == LockHeld::for_the_look) lock_.reset();
    } catch (...) {
        lock_.reset();
        deadline_.reset();
        close_message_base(base);
        throw;
    }
}

WritableBase::~WritableBase() {
    // Members are destroyed only after this body has run, so without the resets the files would be
    // closed while the lock still existed. The deadline goes after the lock that was taken through
    // it.
    lock_.reset();
    deadline_.reset();
    close_message_base(base);
}

LockDeadline::LockDeadline(MessageBase& base, double wait_seconds)
    : base_(base), wait_seconds_(wait_seconds) {
    // The base keeps a plain pointer to this object, which is why it cannot be copied, and the
    // base must outlive it.
    base_.lock_waiter = this;
}

LockDeadline::~LockDeadline() {
    // Sets null rather than an earlier waiter, so a base can have one deadline at a time.
    base_.lock_waiter = nullptr;
}

// Asked each time the lock is found taken: true, after a short sleep, means try again, and false
// means give up. With a wait of 0.25 seconds the calls at about 0, 0.1 and 0.2 sleep and the one
// at 0.3 gives up. With 0 the first call gives up without sleeping.
bool LockDeadline::keep_waiting() {
    const auto now = std::chrono::steady_clock::now();
    // The deadline is set by the first call of a wait and then stands until stop_waiting, so
    // further tries do not push it back.
    if (!waiting_) {  // a new wait: its own wait_seconds
        waiting_ = true;
        gave_up_ = false;
        deadline_ = now + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                              std::chrono::duration<double>(wait_seconds_));
    }
    if (now >= deadline_) {
        gave_up_ = true;
        return false;
    }
    std::this_thread::sleep_for(retry_pause);
    return true;
}

void LockDeadline::throw_if_gave_up() const {
    // gave_up_ outlasts the wait and is cleared only when a new one begins, so it can be asked
    // about after the try for the lock has returned.
    if (!gave_up_) return;
    throw UtilError(exit_status::busy,
                    "Another program is using the message base in " + base_place(base_) +
                        " (it holds the write lock): nothing was changed after waiting " +
                        seconds_text(wait_seconds_) + " seconds; try again later or give --wait");
}

// deadline must be the one installed in base, or the question whether it gave up goes to the wrong
// object. When a check below throws, lock_ is destroyed with the other members, so no lock is left
// behind.
CommandLock::CommandLock(MessageBase& base, const LockDeadline& deadline) {
    lock_.emplace(base);
    // Asked first, so that a lock given up is reported as busy and not in the general words for a
    // lock that cannot be taken.
    deadline.throw_if_gave_up();
    if (lock_->compress_unfinished())
        throw UtilError(exit_status::unreadable,
                        sentence_start(refusal_words(FileRefusal::compress_unfinished)) +
                            " beside the message base in " + base_place(base) + ": " +
                            finish_step(base));
    if (!lock_->held())
        throw UtilError(exit_status::unreadable, "Cannot lock the header file " + base.header_path +
                                                     ": " +
                                                     lock_->failure(base.header_path).reason());
}

void refuse_damaged_base(const MessageBase& base, Overlaps overlaps) {
    refuse_damage(base, scan_damage(base), overlaps);
}

void refuse_damage(const MessageBase& base, const std::vector<Finding>& findings,
                   Overlaps overlaps) {
    // Empty when none of the findings stands in the way under this rule for overlaps; the command
    // then goes on.
    const std::optional<std::string> refusal = first_refusal(findings, overlaps);
    if (!refusal) return;
    throw UtilError(exit_status::unreadable,
                    "The message base in " + base_place(base) + " is damaged (" + *refusal +
                        "), so nothing was changed: " + quoted_command(base, "check") +
                        " lists the damage and " + quoted_command(base, "repair") + " mends it");
}

void throw_file_failure(const MessageBase& base, const std::string& what_failed,
                        const FileFailure& failure) {
    std::string text = what_failed;
    // A failure may name no file; the brackets with the step and path are then left out.
    if (!failure.path.empty())
        text += std::string(" (") + step_word(failure.step) + " " + failure.path + ")";
    throw UtilError(exit_status::unreadable, text + ": " + failure_words(base, failure));
}

bool preview_only(bool dry_run, bool yes) {
    // Only --yes without --dry-run lets the command act.
    return dry_run || !yes;
}

std::string nothing_changed_words(bool dry_run) {
    return dry_run ? "; nothing was changed (--dry-run)" : "; nothing was changed";
}

int run_preview(UtilContext& ctx, bool dry_run, const std::string& to_do,
                const std::function<bool()>& show) {
    try {
        const bool would_change = show();
        // Buffered output may fail only when it is written out, so the flush belongs inside the
        // try. It also comes before the note, which is not added when the preview could not be
        // delivered.
        ctx.out.flush();
        // No note when there is nothing to change, or when --dry-run shows that a preview was
        // wanted.
        if (would_change && !dry_run)
            ctx.errors += "papyron-util: nothing was changed: give --yes to " + to_do + "\n";
    } catch (const OutputError& e) {
        throw OutputError(std::string(e.what()) + "; nothing was changed");
    }
    return exit_status::done;
}

void print_before_change(const std::function<void()>& print) {
    try {
        print();
    } catch (const OutputError& e) {
        throw OutputError(std::string(e.what()) + "; nothing was changed");
    }
}

void flush_before_change(Output& out) {
    // Goes through print_before_change so that a failed flush gets the same words as a failed
    // print.
    print_before_change([&out] { out.flush(); });
}

void flush_after_change(Output& out, const std::string& changed,
                        const std::function<void()>& print) {
    try {
        // print may be left out, and calling an empty std::function throws.
        if (print) print();
        out.flush();
    } catch (const OutputError& e) {
        // The change has already been made by now, so the error has to say so, or the user might
        // run the command again.
        throw OutputError(std::string(e.what()) + "; " + changed);
    }
}

std::uint64_t open_file_size(const MessageBase& base, int fd, const std::string& what_failed) {
    const off_t size = file_size_looked_twice(system_file_ops(), fd);
    // A failed look is negative and must stop here: the cast below would turn -1 into an enormous
    // size.
    if (size < 0)
        throw_file_failure(
            base, what_failed,
            call_failure(errno, fd == base.header_file ? base.header_path : base.text_path,
                         FileStep::reading));
    return static_cast<std::uint64_t>(size);
}

bool visit_headers(const MessageBase& base,
                   const std::function<void(unsigned, const MessageHeader&)>& visit) {
    // Positions count from 1, so an empty base asks for 1 to 0, which the overload below answers
    // with true without reading.
    return visit_headers(base, 1, base.message_count, visit);
}

bool visit_record_runs(const MessageBase& base, unsigned first, unsigned last,
                       const std::function<void(unsigned, const std::uint8_t*, unsigned)>& visit) {
    if (first > last) return true;
    // This first is the run's own and hides the outer one. The lambda always returns true, so a
    // visitor cannot stop the reading early.
    const auto visit_run = [&](unsigned first, const std::uint8_t* records, unsigned count) {
        visit(first, records, count);
        return true;
    };
    const RunsEnd end =
        for_each_record_run(system_file_ops(), base.header_file, first, last, visit_run);
    // A file that ends too soon is not a failed system call and leaves no errno of its own; EIO
    // lets callers treat every false alike. Runs before the end have been visited by then, so a
    // visitor must allow for part of the range.
    if (end == RunsEnd::file_ended) errno = EIO;
    return end == RunsEnd::all_read;
}

bool visit_headers(const MessageBase& base, unsigned first, unsigned last,
                   const std::function<void(unsigned, const MessageHeader&)>& visit) {
    if (first > last) return true;
    // Hands on only the decoded header and its position and drops the raw bytes; visit_record_runs
    // is the one to use where those are needed.
    const RunsEnd end =
        for_each_header(system_file_ops(), base.header_file, first, last,
                        [&](unsigned n, const HeaderBytes&, const MessageHeader& header) {
                            visit(n, header);
                            return true;
                        });
    if (end == RunsEnd::file_ended) errno = EIO;
    return end == RunsEnd::all_read;
}
