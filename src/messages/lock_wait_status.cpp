#include "messages/lock_wait_status.h"

#include "screen/services.h"

namespace {

constexpr unsigned try_every_ms = 100;
constexpr unsigned tries_before_giving_up = 50;  // five seconds
constexpr const char* waiting_text = "Another program is using the message base: waiting";

}  // namespace

bool LockWaitStatus::keep_waiting() {
    if (tries_ == 0) {
        console_.save_rect(1, status_row, screen_columns, status_row, saved_status_);
        show_status(console_, waiting_text);
    }
    if (++tries_ > tries_before_giving_up) {
        beep(console_);
        return false;
    }
    console_.delay_ms(try_every_ms);  // shows the screen first
    return true;
}

void LockWaitStatus::stop_waiting() {
    if (tries_ > 0) console_.restore_rect(1, status_row, screen_columns, status_row, saved_status_);
    tries_ = 0;
}
