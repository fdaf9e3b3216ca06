#include "shell/startup.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>

#include "messages/message_list.h"
#include "messages/notice.h"
#include "msgbase/base_lock.h"
#include "msgbase/compress_files.h"
#include "msgbase/link_targets.h"
#include "screen/services.h"
#include "shell/main_screen.h"
#include "shell/menu_loop.h"

namespace {

void choose_screen_mode(Context& ctx) {
    ctx.start_mode = get_video_mode(ctx.console);
    if (ctx.start_mode == 3 || ctx.start_mode == 7) {
        ctx.screen_mode = ctx.start_mode;
    } else {
        ctx.screen_mode = 3;
        ctx.console.set_text_mode(3);
    }
    ctx.colors = scheme_for_mode(ctx.screen_mode);
}

void show_first_page(Context& ctx) {
    const MessageList list = message_list(ctx);
    draw_page(list, 1);
    const bool any = ctx.base.message_count > 0;
    ctx.list.top_message = any ? 1 : 0;
    ctx.list.current_message = any ? 1 : 0;
    ctx.list.current_row = ctx.list.current_message + 3;
    if (any) paint_list_bar(list);
}

/// A header copy that fits no text file here: what was found, and what the operator can do.
void tell_of_stray_copy(Context& ctx) {
    const std::string& text = ctx.base.text_path;
    show_notice(ctx.console, warning_notice_look,
                "PCHDR.TMP, left by a Compress that stopped, does not match\n" +
                    text.substr(text.rfind('/') + 1) +
                    ". Nothing was changed; Save and marks work as usual.\n"
                    "Compress waits until PCHDR.TMP is moved away.");
}

void tell_of_unfinished_recovery(Context& ctx) {
    show_notice(ctx.console, warning_notice_look,
                "PCHDR.TMP, left by a Compress that stopped, could not be read\n"
                "or put in place. Nothing was changed, and nothing is written to\n"
                "the message base until the program starts again and finishes it.");
}

void locate(MessageBase& base, const BasePlace& place) {
    if (place.directory.empty()) {
        locate_message_files(base, place.pcplus);
    } else {
        locate_message_files_in(base, place.directory);
    }
}

bool path_exists(const std::string& path) {
    struct stat status;
    return lstat(path.c_str(), &status) == 0;
}

/// The base's directory as the operator would look for it: an absolute path.
std::string shown_directory(const MessageBase& base) {
    const std::string prefix = base.directory_prefix.empty() ? "." : base.directory_prefix;
    char resolved[PATH_MAX];
    if (realpath(prefix.c_str(), resolved) == nullptr) return prefix;
    return resolved;
}

/// Said once, so that an operator who started the program in the wrong place knows at once.
void tell_of_new_base(Context& ctx) {
    show_notice(ctx.console, warning_notice_look,
                "No message base was found in " + shown_directory(ctx.base) +
                    ": an empty one was created.");
}

}  // namespace

bool start_program(Context& ctx, const char* pcplus, std::string& error) {
    return start_program(ctx, BasePlace{pcplus, {}}, error);
}

bool start_program(Context& ctx, const BasePlace& place, std::string& error) {
    choose_screen_mode(ctx);
    set_cursor_visible(ctx.console, false);
    locate(ctx.base, place);
    const bool new_base = !path_exists(ctx.base.header_path) && !path_exists(ctx.base.text_path);
    // Before the lock, which would create a missing file: a link leading nowhere is not followed.
    FileFailure failure;
    if (!check_base_files(ctx.base, failure)) {
        error = open_failure_sentence(ctx.base, failure);
        return false;
    }
    // The screen first, so that a wait for another program's lock is seen on it.
    draw_main_screen(ctx);
    ctx.base.lock_waiter = &ctx.lock_wait;
    // A Compress cut off by a crash is finished (or its copies cleared) before the base opens,
    // under the lock: another instance's Compress in progress leaves the same copies behind.
    RecoveryAction recovery = RecoveryAction::none;
    {
        const BaseWriteLock lock(ctx.base);
        if (lock.held()) recovery = recover_interrupted_compress(ctx.base);
    }
    if (!open_message_base(ctx.base, failure)) {
        error = open_failure_sentence(ctx.base, failure);
        return false;
    }
    show_first_page(ctx);
    highlight_menu_item(ctx, 0);
    if (new_base) tell_of_new_base(ctx);
    if (recovery == RecoveryAction::stray_header_copy) tell_of_stray_copy(ctx);
    if (recovery == RecoveryAction::not_finished) tell_of_unfinished_recovery(ctx);
    return true;
}

void shut_down_program(Context& ctx) {
    close_message_base(ctx.base);
    ctx.console.restore_attribute();
    if (ctx.start_mode != ctx.screen_mode) {
        ctx.console.set_text_mode(ctx.start_mode);
    } else {
        ctx.console.clear_window();
    }
    set_cursor_visible(ctx.console, true);
    ctx.console.present();
}

bool run_program(Context& ctx, const char* pcplus, std::string& error) {
    return run_program(ctx, BasePlace{pcplus, {}}, error);
}

bool run_program(Context& ctx, const BasePlace& place, std::string& error) {
    if (!start_program(ctx, place, error)) return false;
    run_menu_loop(ctx);
    shut_down_program(ctx);
    return true;
}
