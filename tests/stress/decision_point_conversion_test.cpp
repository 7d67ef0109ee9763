// The volts conversion on the set of decision points (decision_points.h),
// in every range, through the exported entry point on a simulated card,
// against the exact integer reference: the check that stands in for the
// exhaustive sweep where that costs too much. The set is also shown to
// catch a real fault: the conversion as it was before doubles kept in x87
// extended precision were handled.
#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cstdlib>
#include <sstream>

#include "decision_points.h"
#include "exact_reference.h"
#include "k406.h"
#include "simcard.h"

namespace {

using Conversion = uint16_t (*)(unsigned config, float volts);

struct Outcome {
    uint64_t checked = 0;
    uint64_t mismatches = 0;
    std::string first;  // the first few, for the failure message
};

Outcome check(const decision::Class& c, Conversion convert) {
    Outcome out;
    std::ostringstream shown;
    for (uint32_t bits : c.bits) {
        for (unsigned config = 0; config < 4; ++config) {
            ++out.checked;
            const uint16_t expected = exact::code_for(bits, config);
            const uint16_t got = convert(config, std::bit_cast<float>(bits));
            if (got != expected && out.mismatches++ < 4) {
                shown << "  bits 0x" << std::hex << bits << std::dec << ", config " << config
                      << ": expected " << expected << ", got " << got << "\n";
            }
        }
    }
    out.first = shown.str();
    return out;
}

// K408_DaFloat on channel 7 of the process's simulated card, read back from
// the written plane (high byte at 0x2CE, low byte at 0x2CF).
const portsim::SimCard* card = nullptr;
uint16_t through_library(unsigned config, float volts) {
    if (K408_DaFloat(0x2C0, 7, static_cast<ConfigCode>(config), volts) != ErrNone) return 0xFFFF;
    return static_cast<uint16_t>(card->written(0x2CE) << 8 | card->written(0x2CF));
}

TEST(DecisionPoints, EveryClassGivesTheExactCode) {
    ASSERT_EQ(K408_DriverInit(), ErrNone);
    const portsim::SimCard sim(std::getenv("PORTIO_SIM"), portsim::Create::No);
    ASSERT_TRUE(sim.is_open());
    card = &sim;
    for (const decision::Class& c : decision::classes()) {
        const Outcome o = check(c, through_library);
        EXPECT_EQ(o.mismatches, 0u) << c.name << ", " << o.checked << " checked:\n" << o.first;
        EXPECT_GT(o.checked, 0u) << c.name;
    }
    card = nullptr;
}

// The conversion before the x87 fix: the sum truncated, then one taken off
// from 2^52 + 2048 on, assuming the sum rounded there as a double does.
template <typename Sum>
uint16_t conversion_before_x87_fix(unsigned config, float volts) {
    const double scale = decision::kScale[config];
    const double scaled_offset = decision::kOffset[config] * scale;
    const int64_t rounded_up_from = scaled_offset != 0.0 ? (int64_t{1} << 52) + 2048 : INT64_MAX;
    const Sum p = static_cast<Sum>(static_cast<double>(volts) * scale) + static_cast<Sum>(scaled_offset);
    int64_t n = 0;
    if (p >= static_cast<Sum>(-9223372036854775808.0) && p < static_cast<Sum>(9223372036854775808.0)) {
        n = static_cast<int64_t>(p);
    }
    n -= n >= rounded_up_from;
    return static_cast<uint16_t>(static_cast<uint64_t>(n) & 0x0FFF);
}

uint64_t mismatches_of(Conversion convert) {
    uint64_t total = 0;
    for (const decision::Class& c : decision::classes()) total += check(c, convert).mismatches;
    return total;
}

TEST(DecisionPoints, CatchTheConversionThatAssumedRoundedSums) {
    // With the sum kept in the x87's 64-bit significand, as 32-bit x86 may
    // keep it, the old correction is wrong past 2^52: the set must see it.
    if (LDBL_MANT_DIG != 64) GTEST_SKIP() << "no x87 extended precision here";
    EXPECT_GT(mismatches_of(conversion_before_x87_fix<long double>), 0u);
#if defined(FLT_EVAL_METHOD) && FLT_EVAL_METHOD == 0
    // With sums rounded to double it was right: the fault is the precision.
    EXPECT_EQ(mismatches_of(conversion_before_x87_fix<double>), 0u);
#endif
}

}  // namespace
