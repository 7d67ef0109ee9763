#include <gtest/gtest.h>

#include "numbers.h"

namespace k40x {
namespace {

TEST(Numbers, Hex) {
    EXPECT_EQ(parse_hex("2c0", 0xFFFF), 0x2C0u);
    EXPECT_EQ(parse_hex("0X2C0", 0xFFFF), 0x2C0u);
    EXPECT_EQ(parse_hex("0000FFFF", 0xFFFF), 0xFFFFu);
    for (const char* bad : {"", "0x", "10000", " 2C0", "2C0 ", "-1", "+1", "0x0x1", "ffffffffffffffffff"})
        EXPECT_FALSE(parse_hex(bad, 0xFFFF)) << bad;
}

TEST(Numbers, Decimal) {
    EXPECT_EQ(parse_decimal("07", 7), 7u);
    EXPECT_EQ(parse_decimal("18446744073709551615", UINT64_MAX), UINT64_MAX);
    for (const char* bad : {"", "8", "-0", "1 ", "0x1", "18446744073709551616"})
        EXPECT_FALSE(parse_decimal(bad, bad[0] == '1' && bad[1] == '8' ? UINT64_MAX : 7)) << bad;
}

TEST(Numbers, VoltsAreStrictAndFinite) {
    EXPECT_EQ(parse_volts("2.5"), 2.5f);
    EXPECT_EQ(parse_volts("+2.5"), 2.5f);
    EXPECT_EQ(parse_volts("-10"), -10.0f);
    EXPECT_EQ(parse_volts(".5"), 0.5f);
    EXPECT_EQ(parse_volts("1e-3"), 1e-3f);
    for (const char* bad : {"", "+", "-", "2,5", " 1", "1 ", "1V", "+-1", "--1", "0x1p3", "inf",
                            "-infinity", "nan", "1e39", "1e", "."})
        EXPECT_FALSE(parse_volts(bad)) << bad;
}

}  // namespace
}  // namespace k40x
