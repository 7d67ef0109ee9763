// The timing report of ramp and play: updates, missed deadlines and
// lateness, as one text line or as JSON.
#ifndef TOOLS_K40X_TIMING_REPORT_H
#define TOOLS_K40X_TIMING_REPORT_H

#include <string>

#include "command.h"
#include "report.h"
#include "schedule.h"

namespace k40x {

struct TimingReport {
    timing::RunResult run;
    double hz = 0;
    bool realtime = false;  // ran at real-time priority
    const char* stopped_by = "Ctrl-C";  // what stopped a stopped run
    bool kernel = false;  // kernel-timed: from `counters`, not `run`
    timing::KernelCounters counters;
};

// Text: "k40x: ramp: 11 updates at 100 Hz, 0 missed deadlines, lateness
// min 3.1 us, median 52.0 us, p99 80.4 us, max 95.2 us" (and ", stopped by
// Ctrl-C" or SIGTERM), one line. JSON: one object on one line, times in microseconds:
// {"updates":11,"missed_deadlines":0,"hz":100.0,"realtime":false,
//  "stopped":false,"lateness_us":{"min":..,"median":..,"p99":..,"max":..}}
// Kernel-timed, the text as timing::report_text() gives it, and the JSON
// goes on with "timing":"kernel","underruns":N,"late":N; lateness is
// then the driver's histogram bins' upper bounds (report.h).
std::string format_report(Action action, const TimingReport& report, StatsFormat format);

}  // namespace k40x

#endif
