#include "ramp_plan.h"

#include <cmath>

namespace k40x {

float RampPlan::volts(uint64_t step) const {
    if (step >= intervals) return to;
    const double part = static_cast<double>(step) / static_cast<double>(intervals);
    return static_cast<float>(double{from} + (double{to} - double{from}) * part);
}

RampPlan plan_ramp(float from, float to, double rate, double hz) {
    const double exact = std::fabs(double{to} - double{from}) / rate * hz;
    // A rate typed as 0.1 arrives a hair off; do not add a step for that.
    return {from, to, static_cast<uint64_t>(std::ceil(exact * (1 - 1e-6)))};
}

}  // namespace k40x
