// k40x ramp: one channel from one voltage to another at a set rate.
#include <cstdio>
#include <string>

#include "actions.h"
#include "card_calls.h"
#include "ramp_plan.h"
#include "range.h"
#include "timed_output.h"

namespace k40x {

int run_ramp(const Command& c, const RampSettings& r, std::ostream& out, std::ostream& err) {
    if (!has_port_access()) return no_port_access(c.action, err);
    const RampPlan plan = plan_ramp(*r.from, *r.to, r.rate, r.hz);
    const timing::Steps steps = {
        {}, [&](uint64_t n) { da_float(c.family, c.base, r.channel, *r.range, plan.volts(n)); }};
    const KernelScans scans{{r.channel}, [&](uint64_t n, uint16_t* codes) {
                                *codes = card::volts_to_code(*r.range, plan.volts(n));
                                return true;
                            }};
    return run_timed(c, r, plan.updates(), steps, scans, nullptr, out, err, [&](uint64_t n) {
        char volts[32];
        std::snprintf(volts, sizeof volts, "%.3f", double{plan.volts(n)});
        return std::string(volts);
    });
}

}  // namespace k40x
