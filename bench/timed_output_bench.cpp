// How late timed updates are, and whether the schedule drifts: one card
// update (K408_DaFloat on the simulated card) at a fixed rate, several ways
// in one run - a naive loop that sleeps one period between updates, the
// timing core sleeping all the way to each deadline, and the timing core
// as k40x runs it by default (a learned margin before each deadline waited
// out on the clock), each at normal priority and then in real-time mode
// where the system allows it.
// Usage: timed_output_bench [--hz N] [--seconds S]   (default 1000 Hz, 10 s)
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>
#include <string>
#include <unistd.h>

#include "k406.h"
#include "lateness.h"
#include "realtime.h"
#include "schedule.h"
#include "sim_card_main.h"

namespace {

struct Figures {
    timing::LatenessSummary lateness;
    int64_t missed = -1;  // -1: the loop does not know
    int64_t drift_ns = 0;  // last update's start - where the grid puts it
};

void update(uint64_t n) {
    // A slow sine on channel 0, so each update writes a new code.
    K408_DaFloat(0x2C0, 0, 3, static_cast<float>(9 * std::sin(static_cast<double>(n) * 1e-3)));
}

// Sleeps one period after each update, as hand-written loops do; lateness
// against the grid it means to keep.
Figures naive_loop(int64_t period_ns, uint64_t updates) {
    timing::LatenessRecorder lateness;
    const int64_t start = timing::monotonic_ns();
    int64_t last_start = start;
    for (uint64_t n = 0; n < updates; ++n) {
        if (n > 0) usleep(static_cast<useconds_t>(period_ns / 1000));
        last_start = timing::monotonic_ns();
        update(n);
        lateness.add(timing::monotonic_ns() - (start + static_cast<int64_t>(n) * period_ns));
    }
    return {lateness.summary(), -1, last_start - (start + static_cast<int64_t>(updates - 1) * period_ns)};
}

Figures deadlines(int64_t period_ns, uint64_t updates, std::optional<int64_t> spin_ns) {
    int64_t start = 0, last_start = 0;
    const timing::Steps steps = {{}, [&](uint64_t n) {
                                     last_start = timing::monotonic_ns();
                                     if (n == 0) start = last_start;
                                     update(n);
                                 }};
    const timing::RunResult run = timing::run_at_deadlines(period_ns, updates, steps, nullptr, spin_ns);
    // Missed deadlines move later updates along the grid by whole periods:
    // that is not drift, the grid itself stays put.
    const auto on_grid = static_cast<int64_t>(updates - 1 + run.missed_deadlines) * period_ns;
    return {run.lateness, static_cast<int64_t>(run.missed_deadlines), last_start - start - on_grid};
}

int64_t thread_cpu_ns() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return int64_t{t.tv_sec} * 1'000'000'000 + t.tv_nsec;
}

// Runs one loop and prints its row, with the share of a core it kept busy.
template <typename Loop>
void print_row(const char* name, Loop loop) {
    const int64_t cpu_before = thread_cpu_ns(), wall_before = timing::monotonic_ns();
    const Figures f = loop();
    const double cpu_percent = 100.0 * static_cast<double>(thread_cpu_ns() - cpu_before) /
                               static_cast<double>(timing::monotonic_ns() - wall_before);
    const auto us = [](int64_t ns) { return static_cast<double>(ns) / 1000.0; };
    const std::string missed = f.missed < 0 ? "–" : std::to_string(f.missed);
    std::printf("| %s | %llu | %s | %.1f | %.1f | %.1f | %.1f | %.1f | %.0f |\n", name,
                static_cast<unsigned long long>(f.lateness.count), missed.c_str(),
                us(f.lateness.min_ns), us(f.lateness.median_ns), us(f.lateness.p99_ns), us(f.lateness.max_ns),
                static_cast<double>(f.drift_ns) / 1e6, cpu_percent);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    double hz = 1000, seconds = 10;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--hz") == 0) hz = std::atof(argv[i + 1]);
        else if (std::strcmp(argv[i], "--seconds") == 0) seconds = std::atof(argv[i + 1]);
    }
    if (!(hz > 0 && seconds > 0)) {
        std::fprintf(stderr, "usage: %s [--hz N] [--seconds S]\n", argv[0]);
        return 2;
    }
    const std::string own_file = use_simulated_card();
    if (K408_DriverInit() != ErrNone) return 1;
    const int64_t period = timing::period_for_hz(hz);
    const auto updates = static_cast<uint64_t>(std::llround(hz * seconds));
    std::printf("%llu updates at %g Hz (%g s) on the simulated card\n\n",
                static_cast<unsigned long long>(updates), hz, seconds);
    std::printf("| loop | updates | missed | min µs | median µs | p99 µs | max µs | drift ms | CPU %% |\n");
    std::printf("|---|---:|---:|---:|---:|---:|---:|---:|---:|\n");
    print_row("sleep() one period", [&] { return naive_loop(period, updates); });
    print_row("deadlines, sleep only, normal priority", [&] { return deadlines(period, updates, 0); });
    print_row("deadlines, learned margin, normal priority",
              [&] { return deadlines(period, updates, std::nullopt); });
    const timing::RealtimeResult realtime = timing::enter_realtime();
    if (realtime.granted) {
        print_row("deadlines, sleep only, real time", [&] { return deadlines(period, updates, 0); });
        print_row("deadlines, learned margin, real time",
                  [&] { return deadlines(period, updates, std::nullopt); });
    } else
        std::printf("\nreal-time mode not measured: %s\n", realtime.refusal.c_str());
    if (!own_file.empty()) unlink(own_file.c_str());
    return 0;
}
