#include "timing_report.h"

#include <nlohmann/json.hpp>

#include "args.h"
#include "report.h"

namespace k40x {
namespace {

timing::Report made_of(const TimingReport& r) {
    timing::Report made = r.kernel ? timing::make_kernel_report(r.counters, r.hz, r.run.stopped)
                                   : timing::make_report(r.run, r.hz, r.realtime);
    made.stopped_by = r.stopped_by;
    return made;
}

std::string as_json(const TimingReport& r) {
    const timing::Report made = made_of(r);
    const double* late = made.lateness_us;
    nlohmann::ordered_json report = {
        {"updates", made.updates},
        {"missed_deadlines", made.missed_deadlines},
        {"hz", made.hz},
        {"realtime", made.realtime},
        {"stopped", made.stopped},
        {"lateness_us", {{"min", late[0]}, {"median", late[1]}, {"p99", late[2]}, {"max", late[3]}}},
    };
    if (made.kernel) {
        report["timing"] = "kernel";
        report["underruns"] = made.underruns;
        report["late"] = made.late;
    }
    return report.dump() + "\n";
}

std::string as_text(Action action, const TimingReport& r) {
    return std::string("k40x: ") + action_name(action) + ": " + timing::report_text(made_of(r)) + "\n";
}

}  // namespace

std::string format_report(Action action, const TimingReport& report, StatsFormat format) {
    return format == StatsFormat::Json ? as_json(report) : as_text(action, report);
}

}  // namespace k40x
