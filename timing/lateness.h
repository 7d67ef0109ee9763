// Lateness of timed updates: how long after its deadline each update was
// done, summed up as min, median, p99 and max in bounded memory, however
// long the run.
#ifndef TIMING_LATENESS_H
#define TIMING_LATENESS_H

#include <cstdint>
#include <vector>

namespace timing {

struct LatenessSummary {
    uint64_t count = 0;  // updates measured; the rest is 0 when none
    int64_t min_ns = 0;
    int64_t median_ns = 0;
    int64_t p99_ns = 0;
    int64_t max_ns = 0;
};

// Keeps a histogram whose buckets are exact below 1024 ns and 1/1024 of a
// power of two wide above, so a percentile is within 0.1 % of the true
// sample; min and max are exact. Negative lateness counts as 0.
class LatenessRecorder {
public:
    LatenessRecorder();
    void add(int64_t lateness_ns);
    LatenessSummary summary() const;
    // The p99 so far alone, for a progress display: one pass over the
    // buckets up to it.
    int64_t p99_ns() const;

private:
    int64_t value_at_rank(uint64_t rank) const;  // rank 1..count
    uint64_t rank(uint64_t percent) const;

    std::vector<uint64_t> buckets_;
    uint64_t count_ = 0;
    int64_t min_ = 0;
    int64_t max_ = 0;
};

}  // namespace timing

#endif
