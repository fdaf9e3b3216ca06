#pragma once
// Waiting for another program that holds the message base's lock, on the screen: the status
// row says so while the program keeps trying, for a few seconds at most.
#include <array>
#include <string>

#include "msgbase/base_lock.h"
#include "screen/console.h"

class LockWaitStatus : public LockWaiter {
  public:
    explicit LockWaitStatus(Console& console) : console_(console) {}
    /// Shows the waiting status (the first time), waits a tenth of a second and returns
    /// true until the wait has lasted a few seconds; then beeps and gives up.
    bool keep_waiting() override;
    /// Puts the status row back as it was before the wait.
    void stop_waiting() override;
    /// Says on the status row which program a Compress waits for; false when Esc was pressed.
    bool keep_waiting_for(const std::string& holder) override;
    /// Says on the status row that the job waits for a board's record; false when Esc was
    /// pressed.
    bool keep_waiting_for_record() override;

  private:
    /// Shows text on the status row (saving what was there the first time); false on Esc.
    bool keep_showing(const std::string& text);

    Console& console_;
    unsigned tries_ = 0;
    std::array<Cell, screen_columns> saved_status_{};
    std::string shown_;  // the waiting text on the status row
};
