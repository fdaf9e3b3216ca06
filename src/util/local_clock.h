#pragma once
// The clock of the machine, in local time, as the full-screen program stamps messages.
#include "msgbase/date_time.h"

DateTime local_now();
