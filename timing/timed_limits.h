// The bounds of a timed run's arguments and the words that state them. The
// k40x tool and the Python package (through libk40x) refuse out-of-bounds
// values with these words, so they say the same thing.
#ifndef TIMING_TIMED_LIMITS_H
#define TIMING_TIMED_LIMITS_H

#include <cstdint>

namespace timing {

struct TimedLimit {
    double low;
    double high;
    bool low_open;     // low itself is outside
    const char* what;  // "updates per second, above 0 and at most 10000"

    constexpr bool holds(double value) const {
        return (low_open ? value > low : value >= low) && value <= high;  // NaN: neither
    }
};

// The fastest update rate kept: on an idle machine an update is late by
// tens of µs, a tenth of this period.
inline constexpr TimedLimit kUpdateHz{0, 10000, true, "updates per second, above 0 and at most 10000"};
// A slower ramp would outlast any use; a faster one is a step, not a ramp.
inline constexpr TimedLimit kRampRate{1e-6, 1e6, false, "volts per second, above 0 and at most 1e6"};
// Waiting out more than a second on the clock is never wanted.
inline constexpr TimedLimit kSpinUs{0, 1'000'000, false, "microseconds, 0 to 1000000"};

}  // namespace timing

#endif
