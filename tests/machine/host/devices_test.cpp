// The cards as standard Linux devices, checked from what the emulated PC
// saw: Debian's own GPIO tools (gpiod) and IIO tools (libiio-utils), run in
// the machine as a member of k40x, against the kernel driver's GPIO chips
// and IIO devices for a K408 at 0x2C0 and a K406 at 0x300. The accesses
// each scenario must make are written out by hand from the register tables:
// K408 outputs low byte at 0x10 then high at 0x11, inputs read 0x11 then
// 0x10; K406 outputs low at 0x0D then high at 0x0C, inputs read 0x0E then
// 0x0F; channel c's code high part at 2c, then low byte at 2c + 1.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "guest_output.h"
#include "port_record.h"

namespace machine {
namespace {

PortAccess W(uint16_t port, uint8_t value) { return {'W', port, value, 1}; }
PortAccess R(uint16_t port, uint8_t value) { return {'R', port, value, 1}; }

// Both cards' windows and the ports just past them.
bool card_port(uint16_t port) { return (port >= 0x2C0 && port <= 0x2DF) || (port >= 0x300 && port <= 0x31F); }

struct Boot {
    PortRecord ports;
    GuestOutput output;
};

const Boot& normal_boot() {
    static const Boot b{read_port_record(std::string(MACHINE_BOOT_DIR) + "/trace.log", card_port),
                        read_guest_output(std::string(MACHINE_BOOT_DIR) + "/results.txt")};
    return b;
}

const std::vector<std::string>& lines(const std::string& scenario) { return normal_boot().output.lines.at(scenario); }
const std::vector<PortAccess>& accesses(const std::string& scenario) { return normal_boot().ports.at(scenario); }

using Lines = std::vector<std::string>;
using Accesses = std::vector<PortAccess>;

// Each card's chip and IIO device sit under its platform device. The group
// k40x (990) gets the chips and the files that set a channel and its range
// (raw, scale, range); the rest stays as the kernel made it, root's (0).
TEST(Devices, TheRulesGiveTheChipsAndChannelFilesToTheGroup) {
    EXPECT_EQ(lines("devices-access"), (Lines{
        "/sys/devices/platform/k40x.0/gpiochip0", "/sys/devices/platform/k40x.1/gpiochip1",
        "/sys/devices/platform/k40x.0/iio:device0", "/sys/devices/platform/k40x.1/iio:device1",
        "crw-rw---- 990 gpiochip0", "crw-rw---- 990 gpiochip1",
        "k40x-2c0:",
        "-rw-rw-r-- 990 out_voltage0_raw", "-rw-rw-r-- 990 out_voltage0_range",
        "-rw-rw-r-- 990 out_voltage0_scale", "-rw-r--r-- 0 out_voltage0_offset",
        "-r--r--r-- 0 out_voltage0_range_available",
        "k40x-300:",
        "-rw-rw-r-- 990 out_voltage0_raw", "-rw-rw-r-- 990 out_voltage0_range",
        "-rw-rw-r-- 990 out_voltage0_scale", "-rw-r--r-- 0 out_voltage0_offset",
        "-r--r--r-- 0 out_voltage0_range_available"}));
}

// A line's words, whatever the spaces between them.
Lines words(const std::string& line) {
    std::istringstream in(line);
    Lines out;
    for (std::string word; in >> word;) out.push_back(word);
    return out;
}

// gpioinfo's line for one offset of a chip: name, unused, direction.
Lines line_info(const std::string& chip, unsigned offset) {
    const bool output = offset < 16;
    return {"line", std::to_string(offset) + ":",
            "\"" + chip + (output ? "-DO" : "-DI") + std::to_string(offset % 16) + "\"", "unused",
            output ? "output" : "input", "active-high"};
}

TEST(Devices, EachCardIsAChipOf32UniquelyNamedLinesWithFixedDirections) {
    const Lines& out = lines("gpio-detect");
    ASSERT_GE(out.size(), 4u);
    EXPECT_EQ(Lines(out.begin(), out.begin() + 3),
              (Lines{"gpiochip0 [k40x-2c0] (32 lines)", "gpiochip1 [k40x-300] (32 lines)", "exit 0"}));
    // gpioinfo: each chip's header, then its 32 lines in order.
    size_t at = 3;
    for (const std::string chip : {"k40x-2c0", "k40x-300"}) {
        ASSERT_LT(at, out.size());
        EXPECT_EQ(out[at++], (chip == "k40x-2c0" ? "gpiochip0" : "gpiochip1") + std::string(" - 32 lines:"));
        for (unsigned offset = 0; offset < 32; ++offset, ++at) {
            ASSERT_LT(at, out.size());
            EXPECT_EQ(words(out[at]), line_info(chip, offset)) << out[at];
        }
    }
    EXPECT_EQ(Lines(out.begin() + static_cast<std::ptrdiff_t>(std::min(at, out.size())), out.end()),
              (Lines{"exit 0", "gpiochip1 31", "exit 0", "name collisions: 0"}));
    EXPECT_EQ(accesses("gpio-detect"), Accesses{});
}

// Output lines set through the chips, and inputs read: what the tools print
// and the words on the bus. Each set writes the whole word; lines a set does
// not name keep what the last word, from either path, gave them.
struct GpioCase {
    const char* scenario;
    Lines printed;
    Accesses bus;
};

void PrintTo(const GpioCase& c, std::ostream* out) { *out << c.scenario; }

class GpioScenario : public testing::TestWithParam<GpioCase> {};

TEST_P(GpioScenario, PrintsAndWritesTheExpectedWords) {
    EXPECT_EQ(lines(GetParam().scenario), GetParam().printed);
    EXPECT_EQ(accesses(GetParam().scenario), GetParam().bus);
}

// Test names from scenario names, which may hold '-'.
std::string scenario_name(const testing::TestParamInfo<GpioCase>& info) {
    std::string name = info.param.scenario;
    std::erase(name, '-');
    return name;
}

INSTANTIATE_TEST_SUITE_P(Devices, GpioScenario, testing::Values(
    // Right after load the K408's word is unknown: a set that does not name
    // every output is refused, with nothing on the bus.
    GpioCase{"gpio-unknown-word",
             {"/bin/gpioset: error setting the GPIO line values: No data available", "exit 1",
              "/bin/gpioset: error setting the GPIO line values: No data available", "exit 1",
              "k40x k40x.0: k40x-2c0: output word unknown since load, so the driver cannot keep lines a set "
              "does not name: write all 16 outputs once, or load with outputs="},
             {}},
    // A line taken as it is, no direction asked (libgpiod v2's default), is
    // an output all the same: refused at the request, never a silent set.
    GpioCase{"gpio-as-is-unknown", {"request = -1 ENODATA", "exit 0"}, {}},
    // 0x8001 through the device file, then DO3: 0x8009.
    GpioCase{"gpio-mixed", {"transfer = 0", "exit 0", "exit 0"},
             {W(0x2D0, 0x01), W(0x2D1, 0x80), W(0x2D0, 0x09), W(0x2D1, 0x80)}},
    // Three lines, one word each (0x8008, 0x8018, 0x0018), then DO15 alone.
    GpioCase{"gpio-several", {"exit 0", "exit 0"},
             {W(0x2D0, 0x08), W(0x2D1, 0x80), W(0x2D0, 0x18), W(0x2D1, 0x80), W(0x2D0, 0x18),
              W(0x2D1, 0x00), W(0x2D0, 0x18), W(0x2D1, 0x80)}},
    // The K406 holds 0x1234 by its outputs= parameter: 0x1334, then
    // 0x1335 and 0x9335.
    GpioCase{"gpio-K406", {"exit 0", "exit 0"},
             {W(0x30D, 0x34), W(0x30C, 0x13), W(0x30D, 0x35), W(0x30C, 0x13), W(0x30D, 0x35),
              W(0x30C, 0x93)}},
    // Outputs and inputs in one request, as they are: DO0 and DO3 read back
    // from 0x9335 without a port access, DI0 and DI15 from the card's
    // 0x9669; then DO3 set (0x933D), and all read again.
    GpioCase{"gpio-mixed-read",
             {"request = 0", "get = 0: 1 0 1 1", "set = 0", "get = 0: 1 1 1 1", "exit 0"},
             {R(0x30E, 0x96), R(0x30F, 0x69), W(0x30D, 0x3D), W(0x30C, 0x93), R(0x30E, 0x96), R(0x30F, 0x69)}},
    // Inputs 0xC35A (K408) and 0x9669 (K406), one word read per call:
    // DI0 DI1 DI7 DI8 DI15 and DI0 DI3 DI8 DI15.
    GpioCase{"gpio-inputs", {"0 1 0 1 1", "exit 0", "1 1 0 1", "exit 0"},
             {R(0x2D1, 0xC3), R(0x2D0, 0x5A), R(0x30E, 0x96), R(0x30F, 0x69)}},
    // An input driven, an output read, offset 32 (libgpiod's tools refuse
    // it themselves; the raw requests show the kernel does), and a user
    // outside the group: refused, nothing on the bus.
    GpioCase{"gpio-refused",
             {"/bin/gpioset: error setting the GPIO line values: Invalid argument", "exit 1",
              "/bin/gpioget: error reading GPIO values: Invalid argument", "exit 1",
              "/bin/gpioset: error setting the GPIO line values: Invalid argument", "exit 1",
              "/bin/gpioget: error reading GPIO values: Invalid argument", "exit 1",
              "/bin/gpioset: error setting the GPIO line values: Permission denied", "exit 1",
              // The same and more, through the chip's own requests.
              "v1 line info at 32 = -1 EINVAL", "v2 line info at 32 = -1 EINVAL",
              "v1 output at 32 = -1 EINVAL",
              "v1 input 16 as output = -1 EINVAL", "v1 output 3 as input = -1 EINVAL",
              "v2 output at 32 = -1 EINVAL", "v2 input 31 as output = -1 EINVAL",
              "v2 output 15 as input = -1 EINVAL", "exit 0"},
             {}}),
    scenario_name);

TEST(Devices, IioInfoListsEveryChannelOfBothCards) {
    const Lines& out = lines("iio-info");
    auto has = [&out](const std::string& text) {
        return std::find_if(out.begin(), out.end(), [&](const std::string& l) {
                   return l.find(text) != std::string::npos;
               }) != out.end();
    };
    EXPECT_TRUE(has("iio:device0: k40x-2c0"));
    EXPECT_TRUE(has("iio:device1: k40x-300"));
    EXPECT_TRUE(has("8 channels found:"));
    // A unipolar range's offset is the integer 0.
    EXPECT_TRUE(std::any_of(out.begin(), out.end(), [](const std::string& l) { return l.ends_with("offset value: 0"); }));
    EXPECT_TRUE(has("raw ERROR: No data available (61)"));
    EXPECT_TRUE(has("6 channels found:"));
    // Each channel an output and a scan element of the card's output buffer.
    for (unsigned c = 0; c < 8; ++c) {
        const std::string n = std::to_string(c);
        EXPECT_TRUE(has("voltage" + n + ":  (output, index: " + n + ", format: le:u12/16>>0)")) << c;
    }
    // Each card's own timer trigger, set from the load on.
    EXPECT_TRUE(has("Current trigger: trigger0(k40x-2c0-timer)"));
    EXPECT_TRUE(has("Current trigger: trigger1(k40x-300-timer)"));
    EXPECT_TRUE(has("range_available value: 0..5 0..10 -5..5 -10..10"));
    EXPECT_TRUE(has("scale value: 1.221001221"));
    EXPECT_EQ(out.back(), "exit 0");
    EXPECT_EQ(accesses("iio-info"), Accesses{});
}

TEST(Devices, IioAttrWritesCodesAndRangesAndGivesScaleAndOffset) {
    // iio_attr prints the attribute's value, after a write as read back.
    EXPECT_EQ(lines("iio-K408"), (Lines{
        "3071", "exit 0",          // raw written
        "3071", "exit 0",          // raw read back
        "-5..5", "exit 0",         // range written
        "2.442002442", "exit 0",   // scale: 10000 mV / 4095
        "-2047.500000", "exit 0"}));  // offset: code 2047.5 is 0 V
    // Code 3071 to channel 3: high part 0x0B at 0x2C6, then 0xFF at 0x2C7.
    EXPECT_EQ(accesses("iio-K408"), (Accesses{W(0x2C6, 0x0B), W(0x2C7, 0xFF)}));

    // The K406's ranges come from the range= parameter.
    EXPECT_EQ(lines("iio-K406"), (Lines{
        "-5..5", "exit 0",                     // voltage0's range
        "0..10", "exit 0",                     // voltage1's range
        "0..5 0..10 -5..5 -10..10", "exit 0",  // voltage5's ranges available
        "2048", "exit 0",                      // voltage5's raw written
        "4.884004884", "exit 0",               // its scale in -10..10: 20000 mV / 4095
        "-2047.500000", "exit 0"}));
    EXPECT_EQ(accesses("iio-K406"), (Accesses{W(0x30A, 0x08), W(0x30B, 0x00)}));
}

// The scales available, and a range chosen by its scale: 4.884 is -10..10,
// 2.442 then the 10 V range on the same side of 0 V (-5..5), 1.221 is
// 0..5, and 2.442 from there 0..10. A scale no range has is refused.
TEST(Devices, IioScaleChoosesTheRange) {
    EXPECT_EQ(lines("iio-scale"), (Lines{
        "1.221001221 2.442002442 4.884004884", "exit 0",
        "4.884004884", "exit 0", "-10..10", "exit 0",
        "2.442002442", "exit 0", "-5..5", "exit 0",
        "1.221001221", "exit 0", "0..5", "exit 0",
        "2.442002442", "exit 0", "0..10", "exit 0",
        "error Invalid argument (22) while writing 'scale' with '3'", "exit 1"}));
    EXPECT_EQ(accesses("iio-scale"), Accesses{});
}

// A code written through the device file reads back through IIO.
TEST(Devices, IioReadsBackACodeWrittenThroughTheDeviceFile) {
    EXPECT_EQ(lines("iio-mixed"), (Lines{"transfer = 0", "exit 0", "2748", "exit 0"}));
    EXPECT_EQ(accesses("iio-mixed"),
              (Accesses{W(0x2C4, 0x0A), W(0x2C5, 0xBC), W(0x2C2, 0x04), W(0x2C3, 0x56)}));
}

// Codes outside 0..4095 or not integers, an unknown range and a scale no
// range has are refused by the driver; raw is not an outsider's to write.
// Channel 1 still reads back 0x456 (1110), which the device file wrote in
// the scenario iio-mixed.
TEST(Devices, IioRefusesBadValuesWithNothingOnTheBus) {
    EXPECT_EQ(lines("iio-refused"), (Lines{
        "error Invalid argument (22) while writing 'raw' with '4096'", "exit 1",
        "error Invalid argument (22) while writing 'raw' with '-1'", "exit 1",
        "error Invalid argument (22) while writing 'raw' with '12.5'", "exit 1",
        "error Invalid argument (22) while writing 'raw' with '0x1000'", "exit 1",
        "error Invalid argument (22) while writing 'raw' with 'abc'", "exit 1",
        "error Invalid argument (22) while writing 'range' with '0..7'", "exit 1",
        "error Invalid argument (22) while writing 'scale' with '2'", "exit 1",
        "1110", "exit 0",
        "error Permission denied (13) while writing 'raw' with '5'", "exit 1"}));
    EXPECT_EQ(accesses("iio-refused"), Accesses{});
}

}  // namespace
}  // namespace machine
