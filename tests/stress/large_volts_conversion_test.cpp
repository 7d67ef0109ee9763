// Volts values so large that adding the range's offset before scaling, in
// double precision, rounds away the code's low bits (|volts| >= 2^41 V).
// The code stays the exact trunc((volts + offset) * scale) mod 4096, the
// same as the exact integer reference gives, whatever precision the
// processor computes doubles in.
#include <bit>

#include "exact_reference.h"
#include "sim_fixture.h"

namespace {

struct LargeCase {
    uint16_t config;
    float volts;
    uint16_t code;
};

class LargeVolts : public SimulatedCard {};

TEST_F(LargeVolts, KeepTheExactLowBits) {
    const LargeCase cases[] = {
        // (2^44 + 5) * 409.5 = 819 * 2^43 + 2047.5, a multiple of 4096 plus 2047.5.
        {2, 17592186044416.0f, 2047},
        // Negative: -819 * 2^43 + 2047.5 truncates toward zero to ... + 2048.
        {2, -17592186044416.0f, 2048},
        // (2^45 + 10) * 204.75 = 819 * 2^43 + 2047.5.
        {3, 35184372088832.0f, 2047},
        // 2^53 + 5 is not even a double: adding first would give code 0.
        {2, 9007199254740992.0f, 2047},
        // The ranges without an offset were always exact.
        {0, 17592186044416.0f, 0},
        {1, -35184372088832.0f, 0},
        // Found by the exhaustive check (bits 0x55200bd1).
        {2, std::bit_cast<float>(0x55200bd1u), 2047},
        // Where the sum is not rounded (x87 extended precision) its truncation
        // is already right and must not be corrected: the first volts past
        // 2^52 codes and the last within the 64-bit range, in both ranges
        // with an offset, and the first beyond that range.
        {2, std::bit_cast<float>(0x55200a01u), 2047},
        {2, std::bit_cast<float>(0x5aa00a00u), 2047},
        {2, std::bit_cast<float>(0x5aa00a01u), 0},
        {3, std::bit_cast<float>(0x55a00a01u), 2047},
        {3, std::bit_cast<float>(0x5b200a00u), 2047},
        {3, std::bit_cast<float>(0x5b200a01u), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "config " << c.config << ", volts " << c.volts);
        EXPECT_EQ(exact::code_for(std::bit_cast<uint32_t>(c.volts), c.config), c.code);
        ASSERT_EQ(K408_DaFloat(0x2C0, 7, c.config, c.volts), ErrNone);
        ASSERT_EQ(K406_DaFloat(0x400, 5, c.config, c.volts), ErrNone);
        const auto high = static_cast<uint8_t>(c.code >> 8), low = static_cast<uint8_t>(c.code);
        EXPECT_EQ(accesses(), (std::vector<Access>{W(0x2CE, high), W(0x2CF, low), W(0x40A, high),
                                                   W(0x40B, low)}));
    }
}

}  // namespace
