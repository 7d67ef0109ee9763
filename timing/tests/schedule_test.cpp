#include <gtest/gtest.h>

#include <vector>

#include "schedule.h"

namespace timing {
namespace {

// A clock that moves only when the run sleeps or updates: a sleep wakes
// `wake_late` after its target, update n takes cost(n).
struct FakeTime {
    int64_t now = 1'000'000;
    int64_t wake_late = 0;
    std::function<int64_t(uint64_t)> cost = [](uint64_t) { return int64_t{0}; };
    std::vector<int64_t> update_times;  // when each update started

    Clock clock() {
        return {[this] { return now; }, [this](int64_t until) { now = std::max(now, until + wake_late); },
                [] { return false; }};
    }
    Steps steps() {
        return {{}, [this](uint64_t n) {
                    update_times.push_back(now);
                    now += cost(n);
                }};
    }
};

constexpr int64_t kPeriod = 1000;

TEST(Schedule, ProgressComesAfterTheFirstUpdateThenEveryIntervalWithTheRunSoFar) {
    FakeTime time;
    time.wake_late = 30;
    time.cost = [](uint64_t n) { return n == 4 ? int64_t{2500} : int64_t{0}; };  // misses one deadline
    Steps steps = time.steps();
    std::vector<Progress> seen;
    steps.progress = [&](const Progress& p) { seen.push_back(p); };
    steps.progress_every_ns = 2500;
    run_at_deadlines(kPeriod, 10, steps, nullptr, 0, time.clock());
    std::vector<uint64_t> updates;
    for (const Progress& p : seen) updates.push_back(p.updates);
    // Updates end at 0, 1030, 2030, 3030, 6530 (4 is slow), 6530, 7030,
    // 8030, 9030: calls at 0 and then at the first end 2500 after the last.
    EXPECT_EQ(updates, (std::vector<uint64_t>{1, 4, 5, 9}));
    EXPECT_EQ(seen[1].missed_deadlines, 0u);
    EXPECT_EQ(seen.back().missed_deadlines, 1u);
    EXPECT_EQ(seen.back().elapsed_ns, 9030);
    EXPECT_EQ(seen.front().p99_ns, 0);
    EXPECT_EQ(seen[1].p99_ns, 30);
    EXPECT_EQ(seen.back().p99_ns, 2530);
}

TEST(Schedule, UpdatesStayOnTheGridWhateverTheLateness) {
    const struct {
        const char* name;
        int64_t wake_late;
        int64_t slow_update_cost;  // update 2 takes this long
        std::vector<int64_t> starts;  // relative to the first update
        uint64_t missed;
        int64_t max_lateness;
    } cases[] = {
        {"on time", 0, 0, {0, 1000, 2000, 3000, 4000}, 0, 0},
        {"each wake late", 30, 0, {0, 1030, 2030, 3030, 4030}, 0, 30},
        // Update 2 overruns two more deadlines: they are counted, update 3
        // goes out at once, and the grid goes on without a burst.
        {"slow update", 0, 2500, {0, 1000, 2000, 4500, 5000}, 1, 2500},
        {"slow update and late wakes", 30, 2500, {0, 1030, 2030, 4530, 5030}, 1, 2530},
    };
    for (const auto& c : cases) {
        FakeTime time;
        time.wake_late = c.wake_late;
        time.cost = [&](uint64_t n) { return n == 2 ? c.slow_update_cost : 0; };
        const int64_t start = time.now;
        const RunResult r = run_at_deadlines(kPeriod, 5, time.steps(), nullptr, 0, time.clock());
        std::vector<int64_t> starts;
        for (const int64_t t : time.update_times) starts.push_back(t - start);
        EXPECT_EQ(starts, c.starts) << c.name;
        EXPECT_EQ(r.missed_deadlines, c.missed) << c.name;
        EXPECT_EQ(r.lateness.count, 5u) << c.name;
        EXPECT_EQ(r.lateness.max_ns, c.max_lateness) << c.name;
        EXPECT_FALSE(r.stopped) << c.name;
    }
}

TEST(Schedule, AWakeSeveralPeriodsLateCountsEveryDeadlineSleptThrough) {
    FakeTime time;
    time.wake_late = 3400;  // every sleep overshoots by 3.4 periods
    const RunResult r = run_at_deadlines(kPeriod, 3, time.steps(), nullptr, 0, time.clock());
    // Update 1 is due at 1000 and starts at 4400: 2000, 3000 and 4000 are
    // passed, so 3 deadlines missed; it is 3400 late, counted from 1000.
    EXPECT_EQ(r.missed_deadlines, 6u);
    EXPECT_EQ(r.lateness.max_ns, 3400);
    ASSERT_EQ(time.update_times.size(), 3u);
    EXPECT_EQ(time.update_times[2] - time.update_times[1], 4000);  // on the grid
}

// As a process stopped (SIGSTOP) in its sleep for 300 periods, then resumed.
TEST(Schedule, AStallShowsInTheLatenessAsLongAsItWas) {
    FakeTime time;
    int sleeps = 0;
    Clock stalling = time.clock();
    stalling.sleep_until = [&](int64_t until) {
        time.now = std::max(time.now, until);
        if (++sleeps == 2) time.now += 300 * kPeriod;
    };
    const RunResult r = run_at_deadlines(kPeriod, 4, time.steps(), nullptr, 0, stalling);
    EXPECT_EQ(r.missed_deadlines, 300u);
    EXPECT_EQ(r.lateness.max_ns, 300 * kPeriod);
    EXPECT_EQ(r.lateness.count, 4u);
}

TEST(Schedule, StopEndsTheRunBetweenUpdates) {
    volatile std::sig_atomic_t stop = 0;
    FakeTime time;
    int made = 0;
    const Steps steps = {{}, [&](uint64_t n) {
                             ++made;
                             if (n == 3) stop = 1;  // as a signal arriving during update 3
                         }};
    const RunResult r = run_at_deadlines(kPeriod, 100, steps, &stop, 0, time.clock());
    EXPECT_EQ(made, 4);
    EXPECT_TRUE(r.stopped);
    EXPECT_EQ(r.lateness.count, 4u);
}

// prepare() runs before each deadline; a slow one (input arriving late)
// costs deadlines like a slow update, and its "nothing more" ends the run.
TEST(Schedule, PrepareComesBeforeTheDeadlineAndCanEndTheRun) {
    FakeTime time;
    Steps steps = time.steps();
    steps.prepare = [&](uint64_t n) {
        if (n == 2) time.now += 1500;
        return n < 4;
    };
    const int64_t start = time.now;
    const RunResult r = run_at_deadlines(kPeriod, 100, steps, nullptr, 0, time.clock());
    EXPECT_EQ(r.lateness.count, 4u);
    EXPECT_EQ(r.missed_deadlines, 0u);  // ready at 1500, before update 2's 2000
    EXPECT_EQ(time.update_times.back() - start, 3000);
    EXPECT_FALSE(r.stopped);

    FakeTime late;
    Steps slow = late.steps();
    slow.prepare = [&](uint64_t n) {
        if (n == 1) late.now += 2700;
        return n < 3;
    };
    const RunResult r2 = run_at_deadlines(kPeriod, 100, slow, nullptr, 0, late.clock());
    EXPECT_EQ(r2.missed_deadlines, 1u);  // ready at 2700: 2000 missed, update 1 due at 1000
    EXPECT_EQ(r2.lateness.max_ns, 1700);
}

// Sleeps end spin_ns before each deadline; the clock is then read until
// the deadline, so a wake-up later than the sleep's target but within
// spin_ns costs the update nothing.
TEST(Schedule, WaitsOutTheLastStretchOnTheClock) {
    constexpr int64_t kSpin = 300, kTick = 7;  // the fake clock moves kTick per reading
    const struct {
        const char* name;
        int64_t wake_late;
        int64_t max_lateness;  // below kTick: started at the first reading past the deadline
    } cases[] = {
        {"wakes on time", 0, kTick},
        {"wakes late, within the spin", 250, kTick},
        {"wakes later than the spin", 450, 150 + kTick},
    };
    for (const auto& c : cases) {
        int64_t now = 1'000'000;
        std::vector<int64_t> sleep_targets, update_times;
        const Clock clock = {[&] { return now += kTick; },
                             [&](int64_t until) {
                                 sleep_targets.push_back(until);
                                 now = std::max(now, until + c.wake_late);
                             },
                             [] { return false; }};
        const Steps steps = {{}, [&](uint64_t) { update_times.push_back(now); }};
        const RunResult r = run_at_deadlines(kPeriod, 4, steps, nullptr, kSpin, clock);
        ASSERT_EQ(update_times.size(), 4u) << c.name;
        ASSERT_EQ(sleep_targets.size(), 3u) << c.name;  // one sleep per wait, then the clock only
        const int64_t first_deadline = sleep_targets[0] + kSpin - kPeriod;
        EXPECT_LE(first_deadline, update_times[0]) << c.name;
        for (size_t n = 1; n < 4; ++n) {
            const int64_t deadline = first_deadline + static_cast<int64_t>(n) * kPeriod;
            EXPECT_EQ(sleep_targets[n - 1], deadline - kSpin) << c.name << ", update " << n;
            EXPECT_GE(update_times[n], deadline) << c.name << ", update " << n;
        }
        EXPECT_LE(r.lateness.max_ns, c.max_lateness + kTick) << c.name;
        EXPECT_GE(r.lateness.max_ns, c.max_lateness - kTick) << c.name;
        EXPECT_EQ(r.missed_deadlines, 0u) << c.name;
    }
}

// By default the margin is learned: wake-ups right on their targets bring
// each sleep's end closer to its deadline, by the margin's fall per
// wake-up, until other work is seen wanting every processor three periods
// in a row; then the run sleeps all the way.
TEST(Schedule, TheDefaultMarginFollowsTheWakeUpsAndGivesWayToOtherWork) {
    constexpr int64_t kLongPeriod = 10'000'000;
    const struct {
        const char* name;
        std::vector<bool> busy;  // after update 0, 1, ...
        std::vector<int64_t> before_deadline;  // where the sleeps for updates 1, 2, ... end
    } cases[] = {
        {"idle", {false, false, false, false, false}, {200'000, 199'900, 199'800, 199'700}},
        {"busy now and then", {true, true, false, true, true}, {200'000, 199'900, 199'800, 199'700}},
        {"busy", {true, true, true, true, true}, {200'000, 199'900, 0, 0}},
    };
    for (const auto& c : cases) {
        int64_t now = 1'000'000;
        const int64_t first_deadline = now + 7;  // the run's first look at the clock
        std::vector<int64_t> before_deadline;
        size_t looks = 0;
        const Clock clock = {[&] { return now += 7; },
                             [&](int64_t until) {
                                 const auto update = static_cast<int64_t>(before_deadline.size()) + 1;
                                 before_deadline.push_back(first_deadline + update * kLongPeriod - until);
                                 now = std::max(now, until);
                             },
                             [&] { return c.busy.at(looks++); }};
        run_at_deadlines(kLongPeriod, 5, {{}, [](uint64_t) {}}, nullptr, std::nullopt, clock);
        EXPECT_EQ(before_deadline, c.before_deadline) << c.name;
    }
}

TEST(Schedule, PeriodForRate) {
    EXPECT_EQ(period_for_hz(1000), 1'000'000);
    EXPECT_EQ(period_for_hz(3), 333'333'333);
    EXPECT_EQ(period_for_hz(0.5), 2'000'000'000);
}

}  // namespace
}  // namespace timing
