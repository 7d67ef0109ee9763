/*
 * Appends each sample, then trims the front while the next-oldest sample already reaches the
 * span's left edge.
 */
#include "volts_history.h"

namespace sim {

void VoltsHistory::add(const CodeSample& sample) {
    samples_.push_back(sample);
    const int64_t left_edge = sample.ms - kSpanMs;
    while (samples_.size() > 1 && samples_[1].ms <= left_edge) samples_.pop_front();
}

}  // namespace sim
