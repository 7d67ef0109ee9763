// Volts to code, for all four ranges: the worked values, the points where
// the code wraps around, and the inputs with no defined truncation.
#include <cmath>
#include <limits>

#include "sim_fixture.h"

namespace {

struct ConversionCase {
    uint16_t config;
    float volts;
    uint16_t code;
};

class AnalogConversion : public SimulatedCard {
protected:
    // Writes through both families and returns the code each put on the card.
    void expect_code(const ConversionCase& c) {
        SCOPED_TRACE(::testing::Message() << "config " << c.config << ", volts " << c.volts);
        ASSERT_EQ(K408_DaFloat(0x2C0, 7, c.config, c.volts), ErrNone);
        ASSERT_EQ(K406_DaFloat(0x400, 5, c.config, c.volts), ErrNone);
        const uint8_t high = static_cast<uint8_t>(c.code >> 8), low = static_cast<uint8_t>(c.code);
        EXPECT_EQ(accesses(), (std::vector<Access>{W(0x2CE, high), W(0x2CF, low), W(0x40A, high),
                                                   W(0x40B, low)}));
    }
};

TEST_F(AnalogConversion, WorkedValuesOfEachRange) {
    const ConversionCase cases[] = {
        {0, 5.0f, 4095},   {0, 1.0f, 819},    {0, 3.5f, 2866},   {0, 0.0f, 0},
        {1, 1.0f, 409},    {1, 10.0f, 4095},  {1, 5.0f, 2047},   {1, 0.0f, 0},
        {2, 0.0f, 2047},   {2, 2.5f, 3071},   {2, -5.0f, 0},     {2, 5.0f, 4095},
        {3, -10.0f, 0},    {3, 10.0f, 4095},  {3, 0.0f, 2047},   {3, -0.5f, 1945},
        // The panel's initial rows in range 0.
        {0, 2.0f, 1638},   {0, 3.0f, 2457},   {0, 4.0f, 3276},   {0, 4.5f, 3685},
    };
    for (const auto& c : cases) expect_code(c);
}

TEST_F(AnalogConversion, OutOfRangeWrapsInsteadOfClamping) {
    const ConversionCase cases[] = {
        {0, 6.0f, 818},      // 4914 mod 4096
        {0, 5.002f, 0},      // 4096.6 -> 4096 -> 0
        {0, 5.0012f, 4095},  // 4095.98, the last volts before the wrap
        {0, 5.00123f, 0},    // 4096.007
        {0, -1.0f, 3277},    // -819 mod 4096
        {0, -0.001f, 0},     // -0.819 truncates toward zero
        {0, -0.002f, 4095},  // -1.6 -> -1
        {1, -1.0f, 3687},    // -409.5 -> -409
        {2, -5.5f, 3892},    // -204.75 -> -204
        {3, 10.01f, 1},      // 4097.05 -> 4097
    };
    for (const auto& c : cases) expect_code(c);
}

TEST_F(AnalogConversion, ValuesWithoutA64BitTruncationGiveCodeZero) {
    const float inf = std::numeric_limits<float>::infinity();
    const ConversionCase cases[] = {
        {0, std::nanf(""), 0},
        {2, -std::nanf(""), 0},
        {0, inf, 0},
        {3, -inf, 0},
        {0, std::numeric_limits<float>::max(), 0},
        {3, std::numeric_limits<float>::lowest(), 0},
        {0, 1.2e16f, 0},  // 9.83e18: just past 2^63
    };
    for (const auto& c : cases) expect_code(c);
}

TEST_F(AnalogConversion, LargeValuesInsideThe64BitRangeKeepTheirLowBits) {
    expect_code({1, 1099511627776.0f, 0});  // 2^40 V: p = 2^40 * 409.5, low 12 bits 0
    expect_code({0, 1.1e16f, 0});            // p = 9.009e18 < 2^63, a multiple of 4096
    expect_code({3, 1000.0f, 1997});         // 1010 * 204.75 = 206797.5 -> 206797
    expect_code({3, -1000.0f, 2098});        // -990 * 204.75 = -202702.5 -> -202702
}

}  // namespace
