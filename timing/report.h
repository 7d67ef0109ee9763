// The report of a timed run, as every front end gives it: updates, missed
// deadlines, and the lateness in microseconds to a tenth.
#ifndef TIMING_REPORT_H
#define TIMING_REPORT_H

#include <string>

#include "schedule.h"

namespace timing {

struct Report {
    uint64_t updates = 0;
    uint64_t missed_deadlines = 0;
    double hz = 0;          // updates a second, as the schedule used them
    bool realtime = false;  // ran at real-time priority
    bool stopped = false;   // a stop request ended the run early
    double lateness_us[4] = {};  // min, median, p99, max
    const char* stopped_by = "Ctrl-C";  // what made the stop request
};

// Microseconds to a tenth, halves away from zero.
double tenths_of_us(int64_t ns);

Report make_report(const RunResult& run, double hz, bool realtime);

// "11 updates at 100 Hz (real time), 2 missed deadlines, lateness min 3.1 us,
// median 52.0 us, p99 80.4 us, max 95.2 us, stopped by Ctrl-C": one line,
// without a newline.
std::string report_text(const Report& report);

}  // namespace timing

#endif
