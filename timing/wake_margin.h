// How long before a deadline to stop sleeping and wait on the clock
// instead. Waking from a sleep takes its time: tens of µs on a busy
// machine, hundreds on an idle virtual one whose processor sleeps too, and
// more the longer the sleep. A fixed margin is either too short for some
// machines or rates, or wastes a core on others, so by default it is
// learned from the run's own wake-ups.
#ifndef TIMING_WAKE_MARGIN_H
#define TIMING_WAKE_MARGIN_H

#include <cstdint>
#include <optional>

namespace timing {

class WakeMargin {
public:
    // The learned margin starts here: enough for most wake-ups on the
    // machines measured (docs/performance.md), then follows this one.
    static constexpr int64_t kStartNs = 200'000;
    // A learned margin never exceeds this, nor half the period, so waiting
    // on the clock takes at most half a core.
    static constexpr int64_t kLongestLearnedNs = 1'000'000;

    // fixed_ns: a margin the user chose (>= 0; 0 sleeps all the way), or
    // none to learn it, starting at kStartNs. period_ns > 0.
    WakeMargin(std::optional<int64_t> fixed_ns, int64_t period_ns);

    int64_t ns() const { return margin_ns_; }
    bool learned() const { return learned_; }

    // After a sleep that was to end at `target`, woken at `woke`. A
    // learned margin follows the wake-ups' 99.5th percentile: a wake-up
    // later than the margin raises it by a step, any other lowers it by a
    // two-hundredth of that step, so it settles where one wake-up in 200
    // is later; it rises fast and falls slowly.
    void woke(int64_t target, int64_t woke);

    // After each period, with whether other work wants every processor.
    // Then a process that keeps a core busy loses the kernel's preference
    // for waking sleepers, and with it far more than the margin wins
    // (docs/performance.md), while its wake-ups are late for want of a
    // processor, not because one slept. So once that is seen three
    // periods in a row (an idle machine shows it now and then, for a
    // moment), a learned margin sleeps all the way, for 100 periods after
    // the last such look, and is learned again from 0 after them.
    void period_done(bool processors_busy);

private:
    static constexpr int64_t kRiseNs = 20'000;
    static constexpr int64_t kFallNs = kRiseNs / 200;
    static constexpr uint32_t kBusyLooks = 3, kHoldPeriods = 100;

    bool learned_;
    int64_t longest_ns_;
    int64_t margin_ns_;
    uint32_t busy_looks_ = 0;  // in a row
    uint32_t held_ = 0;        // periods left sleeping all the way
};

}  // namespace timing

#endif
