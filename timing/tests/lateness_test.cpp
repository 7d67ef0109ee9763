#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "lateness.h"

namespace timing {
namespace {

// Nearest-rank percentile of the raw samples, the definition the recorder
// keeps to within its bucket width.
int64_t exact_percentile(std::vector<int64_t> v, uint64_t percent) {
    std::sort(v.begin(), v.end());
    const uint64_t rank = std::max<uint64_t>(1, (v.size() * percent + 99) / 100);
    return v[static_cast<size_t>(rank - 1)];
}

TEST(Lateness, SmallValuesAreExact) {
    LatenessRecorder r;
    for (const int64_t v : {5, 1, 900, 3, 2, 7, 1000, 4, 6, 8}) r.add(v);
    const LatenessSummary s = r.summary();
    EXPECT_EQ(s.count, 10u);
    EXPECT_EQ(s.min_ns, 1);
    EXPECT_EQ(s.median_ns, 5);
    EXPECT_EQ(s.p99_ns, 1000);
    EXPECT_EQ(s.max_ns, 1000);
}

TEST(Lateness, PercentilesOfWideSpreadsAreWithinATenthOfAPercent) {
    std::mt19937_64 random(7);
    std::lognormal_distribution<double> spread(11.0, 1.5);  // around 60 µs, tail into ms
    std::vector<int64_t> samples;
    LatenessRecorder r;
    for (int i = 0; i < 20000; ++i) {
        const auto v = static_cast<int64_t>(spread(random));
        samples.push_back(v);
        r.add(v);
    }
    const LatenessSummary s = r.summary();
    EXPECT_EQ(s.min_ns, *std::min_element(samples.begin(), samples.end()));
    EXPECT_EQ(s.max_ns, *std::max_element(samples.begin(), samples.end()));
    for (const auto& [got, percent] : {std::pair{s.median_ns, 50u}, std::pair{s.p99_ns, 99u}}) {
        const int64_t want = exact_percentile(samples, percent);
        EXPECT_LE(got, want) << percent;
        EXPECT_GE(got, want - want / 1000 - 1) << percent;
    }
}

TEST(Lateness, EmptyAndNegative) {
    EXPECT_EQ(LatenessRecorder().summary().count, 0u);
    LatenessRecorder r;
    r.add(-5);
    r.add(int64_t{1} << 62);
    const LatenessSummary s = r.summary();
    EXPECT_EQ(s.min_ns, 0);
    EXPECT_EQ(s.max_ns, int64_t{1} << 62);
    EXPECT_EQ(s.p99_ns, int64_t{1} << 62);
}

}  // namespace
}  // namespace timing
