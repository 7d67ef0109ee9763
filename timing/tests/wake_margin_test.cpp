#include <gtest/gtest.h>

#include "wake_margin.h"

namespace timing {
namespace {

constexpr int64_t kMillisecond = 1'000'000;

// Wakes `late` ns after each target, `count` times.
void wake(WakeMargin& margin, int64_t late, int count) {
    for (int i = 0; i < count; ++i) margin.woke(1'000'000'000, 1'000'000'000 + late);
}

TEST(WakeMargin, AChosenMarginStaysPut) {
    for (const int64_t chosen : {int64_t{0}, int64_t{50'000}, int64_t{5 * kMillisecond}}) {
        WakeMargin margin(chosen, kMillisecond);
        wake(margin, 900'000, 100);
        EXPECT_EQ(margin.ns(), chosen);
        wake(margin, 0, 100'000);
        EXPECT_EQ(margin.ns(), chosen);
    }
}

TEST(WakeMargin, ALearnedMarginSettlesWhereOneWakeUpIn200IsLater) {
    WakeMargin margin(std::nullopt, 10 * kMillisecond);
    EXPECT_EQ(margin.ns(), WakeMargin::kStartNs);
    // Wake-ups 40 µs late, and one in 100 at 150 µs: the margin falls from
    // its start to settle between the two, and then above the 150 µs ones.
    for (int round = 0; round < 200; ++round) {
        wake(margin, 40'000, 99);
        wake(margin, 150'000, 1);
    }
    EXPECT_GT(margin.ns(), 150'000 - 20'000);
    EXPECT_LT(margin.ns(), 150'000 + 20'000);
    // Every wake-up on time: it falls all the way, to sleeping through.
    wake(margin, 0, 10'000);
    EXPECT_EQ(margin.ns(), 0);
}

TEST(WakeMargin, ALearnedMarginRisesFastAndStaysWithinHalfThePeriodAndAMillisecond) {
    const struct {
        int64_t period_ns;
        int64_t start_ns, longest_ns;
    } cases[] = {
        {10 * kMillisecond, WakeMargin::kStartNs, kMillisecond},
        {kMillisecond, WakeMargin::kStartNs, kMillisecond / 2},
        {100'000, 50'000, 50'000},  // 10 kHz
    };
    for (const auto& c : cases) {
        WakeMargin margin(std::nullopt, c.period_ns);
        EXPECT_EQ(margin.ns(), c.start_ns) << c.period_ns;
        wake(margin, 5 * kMillisecond, 100);  // stalls far longer than any margin
        EXPECT_EQ(margin.ns(), c.longest_ns) << c.period_ns;
    }
}

TEST(WakeMargin, OtherWorkStopsTheLearningFor100PeriodsAfterItIsLastSeen) {
    WakeMargin margin(std::nullopt, 10 * kMillisecond);
    for (int i = 0; i < 3; ++i) margin.period_done(true);
    EXPECT_EQ(margin.ns(), 0);
    for (int i = 0; i < 99; ++i) {
        wake(margin, 5 * kMillisecond, 1);  // late wake-ups teach nothing meanwhile
        margin.period_done(false);
    }
    EXPECT_EQ(margin.ns(), 0);
    margin.period_done(false);
    wake(margin, 5 * kMillisecond, 1);
    EXPECT_EQ(margin.ns(), 20'000);  // learned again, from 0

    WakeMargin chosen(100'000, 10 * kMillisecond);
    for (int i = 0; i < 10; ++i) chosen.period_done(true);
    EXPECT_EQ(chosen.ns(), 100'000);
}

}  // namespace
}  // namespace timing
