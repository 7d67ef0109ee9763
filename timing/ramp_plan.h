// The steps of a ramp: even steps from one voltage to another at no more
// than a given rate, one step per update.
#ifndef TIMING_RAMP_PLAN_H
#define TIMING_RAMP_PLAN_H

#include <cstdint>

namespace k40x {

struct RampPlan {
    float from = 0;
    float to = 0;
    uint64_t intervals = 0;  // steps after the first; 0 when from == to

    uint64_t updates() const { return intervals + 1; }
    // Step i's volts, from its index (no running sum to drift): step 0 is
    // exactly `from`, step `intervals` exactly `to`.
    float volts(uint64_t step) const;
};

// As few intervals as keep each step within rate / hz volts: the ramp takes
// whole updates and is never faster than `rate` (V/s).
RampPlan plan_ramp(float from, float to, double rate, double hz);

}  // namespace k40x

#endif
