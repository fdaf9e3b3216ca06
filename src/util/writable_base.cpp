#include "util/writable_base.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <chrono>
#include <cstdio>
#include <thread>

#include "msgbase/file_io.h"
#include "util/base_damage.h"
#include "util/hints.h"

namespace {

constexpr auto retry_pause = std::chrono::milliseconds(100);

std::string seconds_text(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", seconds);
    return text;
}

void require_file(const std::string& path, const char* what) {
    struct stat status;
    if (stat(path.c_str(), &status) != 0)
        throw UtilError(exit_status::unreadable,
                        std::string("Cannot open the ") + what + " " + path + ": " + plain_reason(errno));
}

}  // namespace

void add_wait_option(CLI::App& command, WriteOptions& options) {
    command
        .add_option("--wait", options.wait_seconds,
                    "How long to wait for another program using the base (seconds, default 5)")
        ->check(CLI::Range(0.0, 3600.0).description(""))
        ->type_name("SECONDS");
}

void locate_for(const UtilContext& ctx, MessageBase& base) {
    if (ctx.directory.empty())
        locate_message_files(base, ctx.pcplus);
    else
        locate_message_files_in(base, ctx.directory);
}

WritableBase::WritableBase(const UtilContext& ctx) {
    locate_for(ctx, base);
    refuse_missing_base(ctx, base);
    require_file(base.header_path, "header file");
    require_file(base.text_path, "message text file");
    std::string error;
    if (!open_message_base(base, error)) throw UtilError(exit_status::unreadable, error);
}

WritableBase::~WritableBase() {
    close_message_base(base);
}

LockDeadline::LockDeadline(MessageBase& base, double wait_seconds)
    : base_(base),
      wait_seconds_(wait_seconds),
      deadline_(std::chrono::steady_clock::now() +
                std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                    std::chrono::duration<double>(wait_seconds))) {
    base_.lock_waiter = this;
}

LockDeadline::~LockDeadline() {
    base_.lock_waiter = nullptr;
}

bool LockDeadline::keep_waiting() {
    if (std::chrono::steady_clock::now() >= deadline_) {
        gave_up_ = true;
        return false;
    }
    std::this_thread::sleep_for(retry_pause);
    return true;
}

void LockDeadline::throw_if_gave_up() const {
    if (!gave_up_) return;
    throw UtilError(exit_status::busy,
                    "Another program is using the message base in " + base_place(base_) +
                        " (it holds the write lock): nothing was changed after waiting " +
                        seconds_text(wait_seconds_) + " seconds; try again later or give --wait");
}

CommandLock::CommandLock(MessageBase& base, double wait_seconds) {
    const LockDeadline deadline(base, wait_seconds);
    lock_.emplace(base);
    deadline.throw_if_gave_up();
    if (lock_->compress_unfinished())
        throw UtilError(exit_status::unreadable,
                        "A Compress has not finished beside the message base in " +
                            base_place(base) +
                            ": start papyron, or run " + quoted_command(base, "repair") + ", to finish it");
    if (!lock_->held())
        throw UtilError(exit_status::unreadable, "Cannot lock the header file " +
                                                     base.header_path + ": " +
                                                     plain_reason(lock_->error()));
}

void refuse_damaged_base(const MessageBase& base, Overlaps overlaps) {
    refuse_damage(base, scan_damage(base), overlaps);
}

void refuse_damage(const MessageBase& base, const std::vector<Finding>& findings, Overlaps overlaps) {
    const std::optional<std::string> refusal = first_refusal(findings, overlaps);
    if (!refusal) return;
    throw UtilError(exit_status::unreadable,
                    "The message base in " + base_place(base) + " is damaged (" + *refusal +
                        "), so nothing was changed: " + quoted_command(base, "check") +
                        " lists the damage and " + quoted_command(base, "repair") + " mends it");
}

void throw_file_failure(const std::string& what_failed, const FileFailure& failure) {
    std::string text = what_failed;
    if (!failure.path.empty()) text += std::string(" (") + step_word(failure.step) + " " + failure.path + ")";
    throw UtilError(exit_status::unreadable, text + ": " + failure.reason);
}

bool preview_only(const UtilContext& ctx, bool dry_run, bool yes) {
    return dry_run || (!yes && ctx.out.is_terminal());
}

std::uint64_t open_file_size(int fd) {
    struct stat status;
    return fstat(fd, &status) == 0 ? static_cast<std::uint64_t>(status.st_size) : 0;
}

bool visit_headers(const MessageBase& base,
                   const std::function<void(unsigned, const MessageHeader&)>& visit) {
    return visit_headers(base, 1, base.message_count, visit);
}

bool visit_headers(const MessageBase& base, unsigned first, unsigned last,
                   const std::function<void(unsigned, const MessageHeader&)>& visit) {
    if (first > last) return true;
    const RunsEnd end = for_each_header(system_file_ops(), base.header_file, first, last,
                                        [&](unsigned n, const HeaderBytes&, const MessageHeader& header) {
                                            visit(n, header);
                                            return true;
                                        });
    if (end == RunsEnd::file_ended) errno = EIO;
    return end == RunsEnd::all_read;
}
