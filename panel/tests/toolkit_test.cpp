// The toolkit's pure parts: text conversions, hexadecimal names, and the
// environment a program with elevated rights must not trust.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cfloat>
#include <optional>
#include <string>

#include "toolkit/convert_error.h"
#include "toolkit/int_to_hex.h"
#include "toolkit/secure_environment.h"
#include "toolkit/text_to_float.h"
#include "toolkit/text_to_int.h"

namespace {

// An empty optional means the text must be refused.
struct IntCase {
    const char* text;
    std::optional<int32_t> value;  // nullopt: refused
};

class TextToInt : public ::testing::TestWithParam<IntCase> {};

TEST_P(TextToInt, ConvertsWholeTextOrRefuses) {
    const IntCase& c = GetParam();
    // The output is preset so that a refusal can be shown to leave it untouched; the return value
    // must equal whether a value is expected.
    int32_t value = 12345;
    EXPECT_EQ(toolkit::text_to_int(c.text, &value), c.value.has_value());
    EXPECT_EQ(value, c.value.value_or(12345));  // untouched when refused
}

// Optional sign, then decimal or '$' hexadecimal, over the whole text with no spaces; hex keeps up
// to 32 significant bits and reinterprets them, so "$FFFFFFFF" is -1, "$00000000001" is 1 because
// leading zeros do not count, and "$100000000" is refused; a sign may precede '$' but not follow
// it.
INSTANTIATE_TEST_SUITE_P(
    Cases, TextToInt,
    ::testing::Values(IntCase{"0", 0}, IntCase{"123", 123}, IntCase{"-123", -123}, IntCase{"+7", 7},
                      IntCase{"2147483647", 2147483647}, IntCase{"2147483648", std::nullopt},
                      IntCase{"-2147483648", INT32_MIN}, IntCase{"-2147483649", std::nullopt},
                      IntCase{"$2c0", 0x2C0}, IntCase{"$2C0", 0x2C0}, IntCase{"$12345", 0x12345},
                      IntCase{"$FFFFFFFF", -1}, IntCase{"$00000000001", 1}, IntCase{"$100000000", std::nullopt},
                      IntCase{"$123456789", std::nullopt}, IntCase{"-$10", -16}, IntCase{"$", std::nullopt},
                      IntCase{"", std::nullopt}, IntCase{"-", std::nullopt}, IntCase{" 1", std::nullopt},
                      IntCase{"1 ", std::nullopt}, IntCase{"$ 2C0", std::nullopt}, IntCase{"$-1", std::nullopt},
                      IntCase{"$2G0", std::nullopt}, IntCase{"0x10", std::nullopt}, IntCase{"1A", std::nullopt}));

// The throwing form yields EConvertError, whose message quotes the refused text.
TEST(StrToInt, ThrowsWithTheTextInTheMessage) {
    EXPECT_EQ(toolkit::str_to_int("$2C0"), 0x2C0);
    try {
        toolkit::str_to_int("$2G0");
        FAIL() << "no exception";
    } catch (const toolkit::EConvertError& e) {
        EXPECT_STREQ(e.what(), "'$2G0' is not a valid integer value");
    }
}

struct FloatCase {
    const char* text;
    char separator;
    std::optional<float> value;  // nullopt: refused
};

class TextToFloat : public ::testing::TestWithParam<FloatCase> {};

TEST_P(TextToFloat, ConvertsWholeTextOrRefuses) {
    const FloatCase& c = GetParam();
    // The comparison is exact because the expected literal is the same single-precision rounding
    // of the same decimal text.
    float value = 42.0f;
    EXPECT_EQ(toolkit::text_to_float(c.text, c.separator, &value), c.value.has_value());
    EXPECT_EQ(value, c.value.value_or(42.0f));  // exact: rounded once to single precision
}

// Surrounding spaces are allowed but a tab is refused; a lone "." gives zero and "-." negative
// zero; an exponent needs digits; hex, inf and nan are refused.
INSTANTIATE_TEST_SUITE_P(
    Grammar, TextToFloat,
    ::testing::Values(FloatCase{"0", '.', 0.0f}, FloatCase{"1.5", '.', 1.5f}, FloatCase{"  1.5  ", '.', 1.5f},
                      FloatCase{"-2.5", '.', -2.5f}, FloatCase{"+3", '.', 3.0f}, FloatCase{".5", '.', 0.5f},
                      FloatCase{"5.", '.', 5.0f}, FloatCase{".", '.', 0.0f}, FloatCase{"-.", '.', -0.0f},
                      FloatCase{"1e3", '.', 1000.0f}, FloatCase{"1E+3", '.', 1000.0f},
                      FloatCase{"25e-1", '.', 2.5f}, FloatCase{" -.5e1 ", '.', -5.0f},
                      FloatCase{"1e", '.', std::nullopt}, FloatCase{"1e+", '.', std::nullopt},
                      FloatCase{"e3", '.', std::nullopt}, FloatCase{"+", '.', std::nullopt},
                      FloatCase{"", '.', std::nullopt}, FloatCase{"   ", '.', std::nullopt},
                      FloatCase{"1.2.3", '.', std::nullopt}, FloatCase{"1 2", '.', std::nullopt},
                      FloatCase{"--1", '.', std::nullopt}, FloatCase{"1\t", '.', std::nullopt},
                      FloatCase{"abc", '.', std::nullopt}, FloatCase{"0x10", '.', std::nullopt},
                      FloatCase{"inf", '.', std::nullopt}, FloatCase{"nan", '.', std::nullopt}));

// The separator replaces '.' rather than adding to it: with ',' the text "1.5" is refused, and
// with '.' the text "1,5" is refused.
INSTANTIATE_TEST_SUITE_P(
    Separator, TextToFloat,
    ::testing::Values(FloatCase{"1,5", ',', 1.5f}, FloatCase{"1.5", ',', std::nullopt},
                      FloatCase{"1,5", '.', std::nullopt}, FloatCase{",25e1", ',', 2.5f}));

// Values beyond FLT_MAX are refused while underflow gives 0; "16777217" rounds to 16777216, the
// nearest float, since 2^24 + 1 is not representable.
INSTANTIATE_TEST_SUITE_P(
    Range, TextToFloat,
    ::testing::Values(FloatCase{"3.4028234e38", '.', FLT_MAX}, FloatCase{"-3.4028234e38", '.', -FLT_MAX},
                      FloatCase{"3.5e38", '.', std::nullopt}, FloatCase{"1e39", '.', std::nullopt},
                      FloatCase{"-1e39", '.', std::nullopt}, FloatCase{"1e99999", '.', std::nullopt},
                      FloatCase{"1e-50", '.', 0.0f}, FloatCase{"0e99999", '.', 0.0f},
                      FloatCase{"16777217", '.', 16777216.0f}, FloatCase{"0.1", '.', 0.1f}));

// Width is a minimum: 0x2C0 at width 2 gives three digits, and width 0 still yields "0".
TEST(IntToHex, PadsWithUpperCaseDigits) {
    EXPECT_EQ(toolkit::int_to_hex(0, 2), "00");
    EXPECT_EQ(toolkit::int_to_hex(10, 2), "0A");
    EXPECT_EQ(toolkit::int_to_hex(15, 2), "0F");
    EXPECT_EQ(toolkit::int_to_hex(0x2C0, 2), "2C0");
    EXPECT_EQ(toolkit::int_to_hex(0, 0), "0");
}

// Variables with similar names are kept, showing that only the listed exact names are dropped;
// this changes the test process's environment and does not restore it.
TEST(SecureEnvironment, DropsVariablesThatNameCodeToLoad) {
    for (const char* name : {"QT_PLUGIN_PATH", "QT_QPA_PLATFORM_PLUGIN_PATH", "QT_QPA_PLATFORMTHEME",
                             "QT_QPA_GENERIC_PLUGINS", "QT_QPA_PLATFORM", "QML2_IMPORT_PATH", "GTK_MODULES",
                             "GTK_PATH", "GIO_EXTRA_MODULES", "PANEL_TEST_KEEP", "XQT_KEEP"}) {
        setenv(name, "/tmp/evil", 1);
    }
    EXPECT_FALSE(toolkit::in_secure_execution_mode());
    toolkit::drop_code_loading_variables();
    for (const char* name : {"QT_PLUGIN_PATH", "QT_QPA_PLATFORM_PLUGIN_PATH", "QT_QPA_PLATFORMTHEME",
                             "QT_QPA_GENERIC_PLUGINS", "QT_QPA_PLATFORM", "QML2_IMPORT_PATH", "GTK_MODULES",
                             "GTK_PATH", "GIO_EXTRA_MODULES"}) {
        EXPECT_EQ(getenv(name), nullptr) << name;
    }
    EXPECT_STREQ(getenv("PANEL_TEST_KEEP"), "/tmp/evil");
    EXPECT_STREQ(getenv("XQT_KEEP"), "/tmp/evil");
}

}  // namespace
