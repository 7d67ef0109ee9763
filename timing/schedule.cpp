#include "schedule.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <cstdio>
#include <fcntl.h>
#include <sched.h>
#include <sys/prctl.h>
#include <unistd.h>

#include "wake_margin.h"

namespace timing {
namespace {

constexpr int64_t kNsPerSecond = 1'000'000'000;

// A stop request that lands after the caller's last look at its flag but
// before the sleep starts interrupts nothing; naps of at most this long
// bound how late it is seen, at any rate.
constexpr int64_t kLongestNapNs = 50'000'000;

void sleep_until_monotonic(int64_t deadline_ns) {
    const int64_t until = std::min(deadline_ns, monotonic_ns() + kLongestNapNs);
    const timespec at = {static_cast<time_t>(until / kNsPerSecond), static_cast<long>(until % kNsPerSecond)};
    // EINTR returns early on purpose: the caller looks at its stop flag.
    clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr);
}

// The kernel may wake a normal-priority sleeper up to its timer slack
// (50 µs by default) late, to batch wake-ups; a deadline wants none.
class NoTimerSlack {
public:
    NoTimerSlack() : before_(prctl(PR_GET_TIMERSLACK, 0, 0, 0, 0)) { prctl(PR_SET_TIMERSLACK, 1, 0, 0, 0); }
    ~NoTimerSlack() {
        if (before_ > 0) prctl(PR_SET_TIMERSLACK, before_, 0, 0, 0);
    }
    NoTimerSlack(const NoTimerSlack&) = delete;
    NoTimerSlack& operator=(const NoTimerSlack&) = delete;

private:
    long before_;
};

}  // namespace

int64_t monotonic_ns() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t{now.tv_sec} * kNsPerSecond + now.tv_nsec;
}

bool other_work_fills_processors() {
    // A real-time thread takes a processor from other work when it wakes.
    if (sched_getscheduler(0) != SCHED_OTHER) return false;
    // "0.20 0.31 0.42 3/115 4242": the fourth field is running/all, the caller included.
    char text[128];
    const int fd = open("/proc/loadavg", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const ssize_t length = read(fd, text, sizeof text - 1);
    close(fd);
    if (length <= 0) return false;
    text[length] = '\0';
    long running = 0;
    if (std::sscanf(text, "%*s %*s %*s %ld/", &running) != 1) return false;
    // Looked up once: glibc reads it from /sys on every call.
    static const long processors = sysconf(_SC_NPROCESSORS_ONLN);
    return running - 1 >= processors;
}

int64_t period_for_hz(double hz) { return std::llround(static_cast<double>(kNsPerSecond) / hz); }

RunResult run_at_deadlines(int64_t period_ns, uint64_t updates, const Steps& steps,
                           const volatile std::sig_atomic_t* stop, std::optional<int64_t> spin_ns,
                           const Clock& clock) {
    const auto sleep_until = clock.sleep_until ? clock.sleep_until : sleep_until_monotonic;
    const NoTimerSlack precise_wake_ups;
    RunResult result;
    LatenessRecorder lateness;
    WakeMargin margin(spin_ns, period_ns);
    int64_t deadline = clock.now();
    const int64_t start = deadline;
    int64_t next_progress = start;
    const auto stop_requested = [&] { return stop && *stop; };
    for (uint64_t n = 0; n < updates; ++n) {
        if (steps.prepare && !steps.prepare(n)) {
            result.stopped = stop_requested();
            break;
        }
        int64_t now = clock.now();
        // Fixed for this wait, so what a wake-up teaches the margin moves
        // the next wait, not this one.
        const int64_t wake_at = deadline - margin.ns();
        while (now < deadline) {
            if (stop_requested()) break;
            if (now < wake_at) {
                sleep_until(wake_at);
                now = clock.now();
                // Not before it: a nap's end or a signal, no wake-up to learn from.
                if (now >= wake_at) margin.woke(wake_at, now);
            } else {
                now = clock.now();  // within the margin, only the clock is read
            }
        }

        if (stop_requested()) {
            result.stopped = true;
            break;
        }
        // Lateness counts from the deadline this update was due at, so a
        // stall shows as long as it was.
        const int64_t due = deadline;
        // Woken a period or more late: the deadlines slept through are
        // missed, and the grid goes on from the last one passed.
        if (const int64_t behind = (now - deadline) / period_ns; behind > 0) {
            result.missed_deadlines += static_cast<uint64_t>(behind);
            deadline += behind * period_ns;
        }
        steps.update(n);
        const int64_t done = clock.now();
        lateness.add(done - due);
        if (steps.progress && done >= next_progress) {
            next_progress = done + steps.progress_every_ns;
            steps.progress({n + 1, result.missed_deadlines, done - start, lateness.p99_ns()});
        }
        // After the update: the look costs system calls.
        if (margin.learned()) margin.period_done(clock.processors_busy());
        deadline += period_ns;
    }
    result.lateness = lateness.summary();
    return result;
}

}  // namespace timing
