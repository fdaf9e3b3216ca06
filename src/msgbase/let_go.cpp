#include "msgbase/let_go.h"

#include "msgbase/base_lock.h"
#include "msgbase/file_io.h"
#include "msgbase/look_again.h"

bool pause_while_held(const std::vector<HeldFile>& files, const FileOps& ops, LetGoWatch* watch) {
    if (watch && watch->stopped) return false;
    const std::vector<FileHolder> holders = ops.find_holders(files, false);
    if (holders.empty()) return false;
    ops.pause();
    if (!watch || !watch->waiter) return true;
    watch->waited = true;
    watch->stopped = !watch->waiter->keep_waiting_for(holder_name(holders.front()));
    return !watch->stopped;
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
