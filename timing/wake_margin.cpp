/*
 * Tracks how early to stop sleeping. A fixed margin never moves. A learned one moves with each
 * woke(), and period_done() zeroes it and holds it there while processors stay busy.
 */
#include "wake_margin.h"

#include <algorithm>

namespace timing {

WakeMargin::WakeMargin(std::optional<int64_t> fixed_ns, int64_t period_ns)
    : learned_(!fixed_ns),
      longest_ns_(std::min(kLongestLearnedNs, period_ns / 2)),
      margin_ns_(fixed_ns.value_or(std::min(kStartNs, longest_ns_))) {}

void WakeMargin::woke(int64_t target, int64_t woke) {
    if (!learned_ || held_ > 0) return;
    // A wake 30 µs late against a 20 µs margin raises it to 40 µs. A wake within the margin lowers
    // it by 100 ns, floored at 0.
    margin_ns_ = woke - target > margin_ns_ ? std::min(margin_ns_ + kRiseNs, longest_ns_)
                                            : std::max<int64_t>(margin_ns_ - kFallNs, 0);
}

void WakeMargin::period_done(bool processors_busy) {
    if (!learned_) return;
    busy_looks_ = processors_busy ? busy_looks_ + 1 : 0;
    if (busy_looks_ >= kBusyLooks) {
        margin_ns_ = 0;
        held_ = kHoldPeriods;
    } else if (held_ > 0) {
        --held_;
    }
}

}  // namespace timing
