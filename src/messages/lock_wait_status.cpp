#include "messages/lock_wait_status.h"

#include "screen/services.h"

namespace {

constexpr unsigned try_every_ms = 100;
constexpr unsigned tries_before_giving_up = 50;  // five seconds
constexpr const char* waiting_text =
    "Another program is using the message base: waiting (Esc gives up)";

}  // namespace

bool LockWaitStatus::keep_waiting() {
    if (tries_ == 0) {
        console_.save_rect(1, status_row, screen_columns, status_row, saved_status_);
        show_status(console_, waiting_text);
        shown_ = waiting_text;
    }
    // Only Esc means anything while the program waits: other keys are read and dropped, so
    // that none acts on a screen the operator has not seen yet.
    if (++tries_ > tries_before_giving_up || console_.wait_key_within(try_every_ms) == key::esc) {
        beep(console_);
        return false;
    }
    return true;
}

bool LockWaitStatus::keep_waiting_for(const std::string& holder) {
    return keep_showing("Waiting for " + holder + " to close the files: Esc stops");
}

bool LockWaitStatus::keep_waiting_for_record() {
    return keep_showing("Waiting for a board to write the record of its message: Esc stops");
}

bool LockWaitStatus::keep_showing(const std::string& text) {
    if (tries_++ == 0) console_.save_rect(1, status_row, screen_columns, status_row, saved_status_);
    if (text != shown_) show_status(console_, text.c_str());
    shown_ = text;
    // The job pauses a millisecond at a time: the key is only looked for, not waited for.
    return console_.wait_key_within(0) != key::esc;
}

void LockWaitStatus::stop_waiting() {
    if (tries_ > 0) console_.restore_rect(1, status_row, screen_columns, status_row, saved_status_);
    tries_ = 0;
    shown_.clear();
}
