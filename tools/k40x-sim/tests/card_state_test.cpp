/*
 * Tests the card-state helpers against a simulated card file and the range helpers on their own.
 * Each card test writes raw bytes straight into the file's written plane or input plane, then
 * checks that read_card decodes them for a given family and base. It also checks that set_inputs
 * splits a 16-bit value back into the same two ports. The layout table gives, at base 0x2C0, which
 * port holds the low and the high byte of each 16-bit value.
 */
#include <gtest/gtest.h>

#include "card_state.h"
#include "range.h"
#include "sim_env.h"

namespace card {
namespace {

struct Layout {
    Family family;
    uint16_t low_port, high_port;  // at base 0x2C0, same for outputs and inputs except K406
    uint16_t in_low_port, in_high_port;
};

// K406 keeps outputs and inputs on separate ports (0x2CD/0x2CC and 0x2CF/0x2CE); the legacy K408
// uses the same two ports as K408 with low and high swapped.
constexpr Layout kLayouts[] = {
    {Family::K406, 0x2CD, 0x2CC, 0x2CF, 0x2CE},
    {Family::K408, 0x2D0, 0x2D1, 0x2D0, 0x2D1},
    {Family::K408Legacy, 0x2D1, 0x2D0, 0x2D1, 0x2D0},
};

struct CardStateTest : testing::Test {
    portsim::SimCard sim{testenv::fresh_path("state")};
    // Puts bytes where the library's writes land, so the decode is tested without any library
    // call.
    void write(uint16_t port, uint8_t value) { portsim::store_byte(sim.mapping().written, port, value); }
};

TEST_F(CardStateTest, DecodesEachLayout) {
    for (const Layout& l : kLayouts) {
        write(l.low_port, 0x01);
        write(l.high_port, 0x80);
        sim.set_input(l.in_low_port, 0x34);
        sim.set_input(l.in_high_port, 0x12);
        const CardState s = read_card(sim, l.family, 0x2C0);
        EXPECT_EQ(s.outputs, 0x8001) << info(l.family).name;
        EXPECT_EQ(s.inputs, 0x1234) << info(l.family).name;
        set_inputs(sim, l.family, 0x2C0, 0xA55A);
        EXPECT_EQ(sim.input(l.in_high_port), 0xA5) << info(l.family).name;
        EXPECT_EQ(sim.input(l.in_low_port), 0x5A) << info(l.family).name;
    }
}

// Channel n's high part is at base+2n and its low part at base+2n+1, so at base 0xFFFF channel 6
// lands at 0x1000B and 0x1000C, wrapped to 0x000B and 0x000C.
TEST_F(CardStateTest, CodesUseTheLowNibbleOfTheHighPartAndWrapAtTheTopOfThePortSpace) {
    write(0xFFFF, 0xFB);  // channel 0 high part at base 0xFFFF; bits 7..4 are not the code's
    write(0x0000, 0xCD);  // its low part wraps to port 0
    write(0x000C, 0x0A);  // channel 6 at base 0xFFFF: ports 0x0B and 0x0C
    write(0x000B, 0x03);
    EXPECT_EQ(written_code(sim, 0xFFFF, 0), 0xBCD);
    EXPECT_EQ(read_card(sim, Family::K408, 0xFFFF).codes[6], 0x30A);
    EXPECT_EQ(read_card(sim, Family::K406, 0xFFFF).codes[6], 0) << "K406 has no channel 6";
}

TEST(Range, VoltsOfACode) {
    EXPECT_DOUBLE_EQ(code_to_volts(0, 4095), 5.0);
    EXPECT_DOUBLE_EQ(code_to_volts(1, 0), 0.0);
    EXPECT_DOUBLE_EQ(code_to_volts(2, 3071), 3071 / 409.5 - 5);
    EXPECT_DOUBLE_EQ(code_to_volts(3, 0), -10.0);
    EXPECT_EQ(parse_range("-10..10V"), 3);
    EXPECT_EQ(parse_range("2"), 2);
    EXPECT_FALSE(parse_range("4"));
    EXPECT_FALSE(parse_range("-5..5VV"));
}

}  // namespace
}  // namespace card
