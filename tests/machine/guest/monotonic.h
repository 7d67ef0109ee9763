// The guest's monotonic clock in nanoseconds, for the benchmarks' timing.
#ifndef TESTS_MACHINE_GUEST_MONOTONIC_H
#define TESTS_MACHINE_GUEST_MONOTONIC_H

#include <ctime>

namespace machine {

inline long long monotonic_ns() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1'000'000'000LL + t.tv_nsec;
}

}  // namespace machine

#endif
