#pragma once

// Measurements read these lines on standard output (KELVRA_REPORT_FIRST_FRAME=1):
// "<mark> <ms>", the milliseconds of the monotonic clock, which the measuring
// process shares. Without the variable nothing is printed.
void printTimingMark(const char* mark);
