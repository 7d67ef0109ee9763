#include "report.h"

#include <algorithm>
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

namespace {

// The histogram bin holding the fraction q (0..1) of the written scans,
// counted from the earliest; -1 when none was written.
int kernel_lateness_bin(const KernelCounters& c, double q) {
    uint64_t total = 0;
    for (const uint64_t n : c.lateness_bins) total += n;
    if (total == 0) return -1;
    // The rank of the scan asked for, from 1; q = 0 is the earliest.
    const auto rank = std::max<uint64_t>(1, static_cast<uint64_t>(std::ceil(q * static_cast<double>(total))));
    uint64_t seen = 0;
    for (int bin = 0; bin < 4; ++bin) {
        seen += c.lateness_bins[bin];
        if (seen >= rank) return bin;
    }
    return 4;
}

}  // namespace

int64_t kernel_lateness_ns(const KernelCounters& c, double q) {
    // The last bin is open: its figure is its lower bound.
    static constexpr int64_t kBoundsUs[5] = {10, 100, 1000, 10000, 10000};
    const int bin = kernel_lateness_bin(c, q);
    return bin < 0 ? 0 : kBoundsUs[bin] * 1000;
}

Report make_kernel_report(const KernelCounters& c, double hz, bool stopped) {
    Report r;
    r.updates = c.scans;
    r.underruns = c.underruns;
    r.late = c.late;
    r.missed_deadlines = c.underruns + c.late;
    r.hz = hz;
    r.stopped = stopped;
    r.kernel = true;
    const double q[4] = {0, 0.5, 0.99, 1};
    for (int i = 0; i < 4; ++i) {
        r.lateness_us[i] = tenths_of_us(kernel_lateness_ns(c, q[i]));
        r.or_more[i] = kernel_lateness_bin(c, q[i]) == 4;
    }
    return r;
}

std::string report_text(const Report& r) {
    char line[320];
    if (r.kernel) {
        const auto more = [&r](int i) { return r.or_more[i] ? " or more" : ""; };
        std::snprintf(line, sizeof line,
                      "%llu updates at %g Hz (kernel-timed), %llu missed deadlines (%llu underruns, "
                      "%llu late), lateness at most min %.1f us%s, median %.1f us%s, p99 %.1f us%s, "
                      "max %.1f us%s%s%s",
                      static_cast<unsigned long long>(r.updates), r.hz,
                      static_cast<unsigned long long>(r.missed_deadlines),
                      static_cast<unsigned long long>(r.underruns), static_cast<unsigned long long>(r.late),
                      r.lateness_us[0], more(0), r.lateness_us[1], more(1), r.lateness_us[2], more(2),
                      r.lateness_us[3], more(3), r.stopped ? ", stopped by " : "", r.stopped ? r.stopped_by : "");
        return line;
    }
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
