// The analog codes of a card as the window sampled them over the last
// seconds: what the chart draws. Codes, not volts, so a change of a
// channel's range redraws its whole history in the new range.
#ifndef TOOLS_K40X_SIM_VOLTS_HISTORY_H
#define TOOLS_K40X_SIM_VOLTS_HISTORY_H

#include <array>
#include <cstdint>
#include <deque>

#include "register_layout.h"

namespace sim {

struct CodeSample {
    int64_t ms;  // when the window read the card
    std::array<uint16_t, registers::kK408Channels> codes;
};

class VoltsHistory {
public:
    static constexpr int64_t kSpanMs = 10000;

    // Adds a sample (times only grow) and drops those the span no longer
    // needs: the oldest one kept lies at or before now - kSpanMs, so the
    // line reaches the chart's left edge.
    void add(const CodeSample& sample);
    void clear() { samples_.clear(); }
    const std::deque<CodeSample>& samples() const { return samples_; }

private:
    std::deque<CodeSample> samples_;
};

}  // namespace sim

#endif
