// The bounds of a timed run's arguments, from the timing core's table.
#include "k40x/k40x.h"
#include "timed_limits.h"

namespace {

// Maps a C limit number to the timing core's entry. An unknown number gives null, which get
// refuses with K40X_ERR_ARGUMENT and holds answers with 0.
const timing::TimedLimit* limit(int which) {
    switch (which) {
        case K40X_LIMIT_UPDATE_HZ: return &timing::kUpdateHz;
        case K40X_LIMIT_RAMP_RATE: return &timing::kRampRate;
        case K40X_LIMIT_SPIN_US: return &timing::kSpinUs;
        default: return nullptr;
    }
}

}  // namespace

extern "C" {

int k40x_timed_limit_get(int which, struct k40x_timed_limit* out) {
    const timing::TimedLimit* l = limit(which);
    if (!l || !out) return K40X_ERR_ARGUMENT;
    *out = {l->low, l->high, l->low_open ? 1 : 0, l->what};
    return K40X_OK;
}

int k40x_timed_limit_holds(int which, double value) {
    const timing::TimedLimit* l = limit(which);
    return l && l->holds(value) ? 1 : 0;
}

}  // extern "C"
