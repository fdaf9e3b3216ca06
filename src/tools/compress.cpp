#include "tools/compress.h"

#include <string>

#include "messages/list_from.h"
#include "messages/next_steps.h"
#include "messages/notice.h"
#include "msgbase/compress_files.h"
#include "screen/services.h"
#include "screen/window.h"
#include "tools/compress_internal.h"

namespace {

constexpr std::uint8_t warning_attribute = 0x4F;  // bright white on red
constexpr WindowLooks warning_looks{" WARNING! ", warning_attribute, border_double,
                                    warning_attribute, warning_attribute};
constexpr Rect warning_frame{20, 5, 58, 8};
constexpr WindowLooks compressing_looks{nullptr, 0, border_double, warning_attribute,
                                        warning_attribute};
constexpr Rect compressing_frame{32, 4, 48, 6};

/// A line on the board's messages that an unfinished Compress could not carry over, if any.
std::string not_carried_line(const CompressOutcome& outcome) {
    if (outcome.not_carried == 0) return "";
    return not_carried_words(outcome.not_carried, outcome.old_pair_kept) + ".\n";
}

/// What the operator is told when the rebuild did not end in place.
std::string failure_lines(const CompressOutcome& outcome) {
    const std::string reason = outcome.failure.reason();
    if (!outcome.holders.empty()) {
        const FileHolder& holder = outcome.holders.front();
        const std::string file = holder.path.substr(holder.path.rfind('/') + 1);
        return "Compress refused: " + holder_name(holder) + "\nhas " + file +
               " open, and a Compress would cut it off.\n" +
               "Close it first. The message base is unchanged.";
    }
    if (outcome.result == CompressResult::unfinished)
        return "Compress could not finish: " + reason + ".\n" + not_carried_line(outcome) +
               restart_to_finish;
    const std::string step = screen_next_step(outcome.failure);
    return "Compress failed: " + reason + ".\n" + (step.empty() ? "" : step + "\n") +
           "The message base is unchanged.";
}

/// The WARNING! question; true only for Y (N and Esc decline, other keys beep).
bool confirm_compress(Console& console) {
    auto window = open_window(console, warning_frame, warning_looks);
    window_print(console, *window,
                 "  Are you sure you want to remove\n  all messages marked for deletion?");
    show_status(console, "Press Y or N");
    KeyCode key = read_key_upper(console);
    while (key != 'Y' && key != 'N' && key != key::esc) {
        beep(console);
        key = read_key_upper(console);
    }
    close_window(console, std::move(window));
    show_status(console);
    return key == 'Y';
}

}  // namespace

void compress_messages(Context& ctx) {
    compress_messages(ctx, system_compress_ops());
}

void compress_messages(Context& ctx, const CompressFileOps& ops) {
    if (ctx.list.top_message == 0) return beep(ctx.console);
    if (!confirm_compress(ctx.console)) return;
    auto notice = open_window(ctx.console, compressing_frame, compressing_looks);
    window_print(ctx.console, *notice, "  Compressing");
    ctx.console.present();
    const CompressOutcome outcome = compress_files(ctx.base, ops);
    close_window(ctx.console, std::move(notice));
    if (outcome.result != CompressResult::compressed) {
        show_notice(ctx.console, warning_notice_look, failure_lines(outcome));
        // Unchanged: the list is still what it shows.
        if (outcome.result == CompressResult::unchanged) return;
    }
    // Unfinished: the base is closed with no messages, so the list is empty until the next
    // start finishes the job and nothing on it can be touched.
    show_list_from(ctx, outcome.message_count > 0 ? 1 : 0);
    // The rebuilt list is on the screen before the outcome lets the replaced files go: their
    // final close frees their blocks, tens of milliseconds for a large base.
    ctx.console.present();
    if (outcome.not_carried > 0)
        show_notice(ctx.console, warning_notice_look,
                    "Compress done, but " +
                        not_carried_words(outcome.not_carried, outcome.old_pair_kept) + ".");
}
