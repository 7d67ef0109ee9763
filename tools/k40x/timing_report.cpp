#include "timing_report.h"

#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "args.h"

namespace k40x {
namespace {

// Microseconds to a tenth, as the text gives them.
double us(int64_t ns) { return std::round(static_cast<double>(ns) / 100.0) / 10.0; }

std::string as_json(const TimingReport& r) {
    const timing::LatenessSummary& l = r.run.lateness;
    const nlohmann::ordered_json report = {
        {"updates", l.count},
        {"missed_deadlines", r.run.missed_deadlines},
        {"hz", r.hz},
        {"realtime", r.realtime},
        {"stopped", r.run.stopped},
        {"lateness_us",
         {{"min", us(l.min_ns)}, {"median", us(l.median_ns)}, {"p99", us(l.p99_ns)}, {"max", us(l.max_ns)}}},
    };
    return report.dump() + "\n";
}

std::string as_text(Action action, const TimingReport& r) {
    const timing::LatenessSummary& l = r.run.lateness;
    char line[320];
    std::snprintf(line, sizeof line,
                  "k40x: %s: %llu updates at %g Hz%s, %llu missed deadlines, lateness min %.1f us, "
                  "median %.1f us, p99 %.1f us, max %.1f us%s%s\n",
                  action_name(action), static_cast<unsigned long long>(l.count), r.hz,
                  r.realtime ? " (real time)" : "",
                  static_cast<unsigned long long>(r.run.missed_deadlines), us(l.min_ns),
                  us(l.median_ns), us(l.p99_ns), us(l.max_ns), r.run.stopped ? ", stopped by " : "",
                  r.run.stopped ? r.stopped_by : "");
    return line;
}

}  // namespace

std::string format_report(Action action, const TimingReport& report, StatsFormat format) {
    return format == StatsFormat::Json ? as_json(report) : as_text(action, report);
}

}  // namespace k40x
