#pragma once
// A reading of the clock: what a new message is stamped with. The file layer owns it, so
// that it needs no screen; the platform's clock returns one.

struct DateTime {
    int year = 1988;  // full year
    int month = 1;    // 1-12
    int day = 1;      // 1-31
    int hour = 0;     // 0-23
    int minute = 0;
    int second = 0;
};
