// Timed output without a clock on the card: a run of updates at absolute
// deadlines on CLOCK_MONOTONIC, so the schedule never drifts.
//
// The rules, which every front end (k40x, the Python package) keeps:
//  - Update n is due at start + n * period; the first is due at start.
//    The process sleeps until shortly before the deadline (clock_nanosleep,
//    TIMER_ABSTIME), waits out the rest on the clock (see WakeMargin), and
//    then makes the update: all its port writes, at once.
//  - Lateness is measured right after each update: the time since the
//    deadline it was due at, however many deadlines passed meanwhile, so a
//    stall shows as long as it was.
//  - Every update is made, in order: a late run never drops one. When the
//    process wakes a whole period or more after a deadline, the deadlines
//    after it that it slept through are missed: they are counted, and the
//    update goes out now. The schedule then goes on from the next deadline
//    on the original grid, with no burst of updates to catch up.
//  - A stop request (Ctrl-C) is honoured between updates: the update in
//    progress completes, no further one is made, and the outputs stay as
//    they are.
#ifndef TIMING_SCHEDULE_H
#define TIMING_SCHEDULE_H

#include <csignal>
#include <cstdint>
#include <functional>
#include <optional>

#include "lateness.h"

namespace timing {

// Nanoseconds on CLOCK_MONOTONIC.
int64_t monotonic_ns();

// Whether the threads ready to run other than the caller (the kernel's
// count in /proc/loadavg) are at least as many as the online processors;
// false where the kernel does not tell, and for a real-time thread.
bool other_work_fills_processors();

// A period in nanoseconds for `hz` updates per second (hz > 0).
int64_t period_for_hz(double hz);

struct RunResult {
    LatenessSummary lateness;  // over the updates made
    uint64_t missed_deadlines = 0;
    bool stopped = false;  // a stop request ended the run early
};

// The clock and the sleep, replaceable for tests; by default
// monotonic_ns() and clock_nanosleep() until an absolute time, in naps of
// at most 50 ms so that a stop request is seen within that.
struct Clock {
    std::function<int64_t()> now = monotonic_ns;
    // Sleeps until the absolute time, or less when a signal arrives.
    std::function<void(int64_t)> sleep_until;
    // Whether other work wants every processor now.
    std::function<bool()> processors_busy = other_work_fills_processors;
};

// How far a run has come, for a progress display.
struct Progress {
    uint64_t updates = 0;  // made so far; the last was update updates - 1
    uint64_t missed_deadlines = 0;
    int64_t elapsed_ns = 0;  // since the first deadline
    int64_t p99_ns = 0;      // lateness so far
};

// What a run puts out. prepare(n), when given, gets update n ready before
// its deadline (reads it, checks it) and returns false when there is
// nothing more to put out; time it takes counts against the schedule.
// update(n) makes update n. progress, when given, is called after the first
// update and then after the first update at least progress_every_ns after
// the last call, from the clock reading the lateness already takes; its
// time counts against the schedule too, so it should do little (one write).
struct Steps {
    std::function<bool(uint64_t)> prepare;
    std::function<void(uint64_t)> update;
    std::function<void(const Progress&)> progress{};
    int64_t progress_every_ns = 250'000'000;
};

// Makes updates n = 0, 1, ... at the deadlines above, sleeping until
// spin_ns (>= 0; 0 sleeps all the way) before each and waiting out the
// rest on the clock; without spin_ns, that margin is learned from the
// run's wake-ups. The run ends after `updates` updates, when prepare()
// returns false, or when *stop is set (stop may be null).
RunResult run_at_deadlines(int64_t period_ns, uint64_t updates, const Steps& steps,
                           const volatile std::sig_atomic_t* stop,
                           std::optional<int64_t> spin_ns = std::nullopt, const Clock& clock = {});

}  // namespace timing

#endif
