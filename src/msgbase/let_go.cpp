/*
 * Waits in single pauses, each followed by a question to the watch's waiter, if there is one. The
 * wait for holders looks for them before each pause and ends when none is found, the waiter
 * refuses or the pause limit is reached. A refusal stays in the watch's stopped flag, so later
 * waits given the same watch return at once without pausing.
 */
#include "msgbase/let_go.h"

#include <functional>

#include "msgbase/base_lock.h"
#include "msgbase/file_io.h"
#include "msgbase/look_again.h"

namespace {

/// One pause, then the watch's waiter asked whether to wait on; false once it said no.
bool pause_and_ask(const FileOps& ops, LetGoWatch* watch,
                   const std::function<bool(LockWaiter&)>& ask) {
    ops.pause();
    if (!watch || !watch->waiter) return true;
    // Set before the question, so it holds even when the answer stops the wait.
    watch->waited = true;
    watch->stopped = !ask(*watch->waiter);
    return !watch->stopped;
}

}  // namespace

bool pause_while_held(const std::vector<HeldFile>& files, const FileOps& ops, LetGoWatch* watch) {
    if (watch && watch->stopped) return false;
    const std::vector<FileHolder> holders = ops.find_holders(files, false);
    // False here means the files are free, while false from the waiter means the wait was stopped;
    // only watch->stopped tells the two apart.
    if (holders.empty()) return false;
    return pause_and_ask(ops, watch, [&](LockWaiter& waiter) {
        return waiter.keep_waiting_for(holder_name(holders.front()));
    });
}

bool pause_for_record(const FileOps& ops, LetGoWatch* watch) {
    if (watch && watch->stopped) return false;
    return pause_and_ask(ops, watch,
                         [](LockWaiter& waiter) { return waiter.keep_waiting_for_record(); });
}

void wait_until_let_go(const std::vector<HeldFile>& files, const FileOps& ops, LetGoWatch* watch) {
    for (int pause = 0;
         pause < look_limits::pauses_while_held && pause_while_held(files, ops, watch); ++pause) {
    }
}

void wait_until_let_go(const MessageBase& base, const FileOps& ops, LetGoWatch* watch) {
    wait_until_let_go(
        open_files({base.header_file, base.text_file}, {base.header_path, base.text_path}, ops),
        ops, watch);
}
