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
    // Kernel-timed: missed deadlines are underruns + late ticks, and each
    // lateness figure is the upper bound of the driver's histogram bin
    // that holds it (10, 100, 1000 or 10000 us), except in the open last
    // bin, where 10000 is a lower bound: `or_more` marks those figures.
    bool kernel = false;
    bool or_more[4] = {};
    uint64_t underruns = 0;
    uint64_t late = 0;
};

// Microseconds to a tenth, halves away from zero.
double tenths_of_us(int64_t ns);

Report make_report(const RunResult& run, double hz, bool realtime);

// The driver's counters of a kernel-timed run: scans written, ticks with
// no scan (underruns), ticks written a period or more late, and the
// written scans per lateness bin (under 10 us, 10-100 us, 100 us-1 ms,
// 1-10 ms, 10 ms or more).
struct KernelCounters {
    uint64_t scans = 0;
    uint64_t underruns = 0;
    uint64_t late = 0;
    uint64_t lateness_bins[5] = {};
};

// The upper bound, in ns, of the bin holding the fraction q (0..1) of the
// written scans, counted from the earliest (the open last bin: its lower
// bound, 10 ms); 0 when none was written.
int64_t kernel_lateness_ns(const KernelCounters& counters, double q);

Report make_kernel_report(const KernelCounters& counters, double hz, bool stopped);

// "11 updates at 100 Hz (real time), 2 missed deadlines, lateness min 3.1 us,
// median 52.0 us, p99 80.4 us, max 95.2 us, stopped by Ctrl-C": one line,
// without a newline. Kernel-timed: "11 updates at 100 Hz (kernel-timed), 2
// missed deadlines (1 underrun, 1 late), lateness at most min 10.0 us, ...,
// max 10000.0 us or more" (the open bin's figure says "or more").
std::string report_text(const Report& report);

}  // namespace timing

#endif
