#include "report.h"

#include <cmath>
#include <cstdio>

namespace timing {

double tenths_of_us(int64_t ns) { return std::round(static_cast<double>(ns) / 100.0) / 10.0; }

Report make_report(const RunResult& run, double hz, bool realtime) {
    const LatenessSummary& l = run.lateness;
    Report r;
    r.updates = l.count;
    r.missed_deadlines = run.missed_deadlines;
    r.hz = hz;
    r.realtime = realtime;
    r.stopped = run.stopped;
    const double lateness[4] = {tenths_of_us(l.min_ns), tenths_of_us(l.median_ns),
                                tenths_of_us(l.p99_ns), tenths_of_us(l.max_ns)};
    for (int i = 0; i < 4; ++i) r.lateness_us[i] = lateness[i];
    return r;
}

std::string report_text(const Report& r) {
    char line[320];
    std::snprintf(line, sizeof line,
                  "%llu updates at %g Hz%s, %llu missed deadlines, lateness min %.1f us, "
                  "median %.1f us, p99 %.1f us, max %.1f us%s%s",
                  static_cast<unsigned long long>(r.updates), r.hz, r.realtime ? " (real time)" : "",
                  static_cast<unsigned long long>(r.missed_deadlines), r.lateness_us[0],
                  r.lateness_us[1], r.lateness_us[2], r.lateness_us[3],
                  r.stopped ? ", stopped by " : "", r.stopped ? r.stopped_by : "");
    return line;
}

}  // namespace timing
