#include "lateness.h"

#include <algorithm>
#include <bit>

namespace timing {
namespace {

constexpr int kSubBits = 10;  // 1024 buckets per power of two
constexpr uint64_t kSub = uint64_t{1} << kSubBits;
constexpr size_t kBucketCount = (64 - kSubBits + 1) * kSub;

size_t bucket_of(uint64_t v) {
    if (v < kSub) return static_cast<size_t>(v);
    const int shift = static_cast<int>(std::bit_width(v)) - 1 - kSubBits;  // >= 0
    return static_cast<size_t>((static_cast<uint64_t>(shift + 1) << kSubBits) + ((v >> shift) - kSub));
}

// The smallest value that falls in the bucket.
int64_t bucket_floor(size_t bucket) {
    if (bucket < kSub) return static_cast<int64_t>(bucket);
    const uint64_t shift = (bucket >> kSubBits) - 1;
    return static_cast<int64_t>((kSub + (bucket & (kSub - 1))) << shift);
}

}  // namespace

LatenessRecorder::LatenessRecorder() : buckets_(kBucketCount) {}

void LatenessRecorder::add(int64_t lateness_ns) {
    const int64_t v = std::max<int64_t>(lateness_ns, 0);
    ++buckets_[bucket_of(static_cast<uint64_t>(v))];
    min_ = count_ == 0 ? v : std::min(min_, v);
    max_ = count_ == 0 ? v : std::max(max_, v);
    ++count_;
}

int64_t LatenessRecorder::value_at_rank(uint64_t rank) const {
    uint64_t seen = 0;
    for (size_t b = 0; b < buckets_.size(); ++b) {
        seen += buckets_[b];
        if (seen >= rank) return std::clamp(bucket_floor(b), min_, max_);
    }
    return max_;
}

// Nearest-rank percentiles: the smallest sample with at least p % of the
// samples at or below it.
uint64_t LatenessRecorder::rank(uint64_t percent) const {
    return std::max<uint64_t>(1, (count_ * percent + 99) / 100);
}

LatenessSummary LatenessRecorder::summary() const {
    if (count_ == 0) return {};
    return {count_, min_, value_at_rank(rank(50)), value_at_rank(rank(99)), max_};
}

int64_t LatenessRecorder::p99_ns() const { return count_ == 0 ? 0 : value_at_rank(rank(99)); }

}  // namespace timing
