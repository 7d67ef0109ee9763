// Every single-precision input, in every range, through the exported volts
// entry points on a simulated card, against the exact integer reference.
// K408_DaFloat gets all 2^32 bit patterns x 4 config codes; K406_DaFloat,
// which shares the conversion, a strided sample. One thread per core, each
// on a card of its own base address, reading the code back from the file's
// written plane.
#include <gtest/gtest.h>

#include <bit>
#include <cstdlib>
#include <sstream>
#include <thread>
#include <vector>

#include "exact_reference.h"
#include "k406.h"
#include "simcard.h"

namespace {

using DaFloat = ResultCode (*)(PortAddress, uint16_t, ConfigCode, float);

struct Mismatch {
    uint32_t bits;
    unsigned config;
    uint16_t expected;
    unsigned got;  // high byte << 8 | low byte as written, or the result code
};

struct Findings {
    uint64_t mismatches = 0;
    std::vector<Mismatch> first;

    void add(const Mismatch& m) {
        if (mismatches++ < 8) first.push_back(m);
    }
};

// Checks the bit patterns first, first + stride, ... below end (64-bit so
// that end may be 2^32).
Findings check_range(const portsim::SimCard& card, DaFloat da_float, PortAddress base,
                     uint16_t channel, uint64_t first, uint64_t end, uint64_t stride) {
    Findings found;
    const auto high_port = static_cast<uint16_t>(base + 2 * channel);
    const auto low_port = static_cast<uint16_t>(high_port + 1);
    for (uint64_t b = first; b < end; b += stride) {
        const auto bits = static_cast<uint32_t>(b);
        const float volts = std::bit_cast<float>(bits);
        for (unsigned config = 0; config < 4; ++config) {
            const uint16_t expected = exact::code_for(bits, config);
            const ResultCode result = da_float(base, channel, static_cast<ConfigCode>(config), volts);
            const unsigned got = unsigned{card.written(high_port)} << 8 | card.written(low_port);
            if (result != ErrNone) {
                found.add({bits, config, expected, 0x10000u | result});
            } else if (got != expected) {
                found.add({bits, config, expected, got});
            }
        }
    }
    return found;
}

// Splits [0, end) between two threads on two cards and reports what they found.
void check_on_both_cores(DaFloat da_float, uint16_t channel, uint64_t end, uint64_t stride) {
    ASSERT_EQ(K406_DriverInit(), ErrNone);
    const portsim::SimCard card(std::getenv("PORTIO_SIM"), portsim::Create::No);
    ASSERT_TRUE(card.is_open()) << portsim::describe(card.status());
    Findings halves[2];
    const uint64_t middle = end / 2 / stride * stride;
    std::thread low_half([&] { halves[0] = check_range(card, da_float, 0x100, channel, 0, middle, stride); });
    halves[1] = check_range(card, da_float, 0x200, channel, middle, end, stride);
    low_half.join();

    std::ostringstream report;
    uint64_t total = 0;
    for (const Findings& f : halves) {
        total += f.mismatches;
        for (const Mismatch& m : f.first) {
            report << "bits 0x" << std::hex << m.bits << std::dec << " ("
                   << std::bit_cast<float>(m.bits) << " V), config " << m.config << ": expected "
                   << m.expected << ", got "
                   << (m.got & 0x10000 ? "result " : "code ") << (m.got & 0xFFFF) << "\n";
        }
    }
    EXPECT_EQ(total, 0u) << report.str();
}

TEST(ExhaustiveConversion, K408DaFloatEveryFloatEveryConfig) {
    check_on_both_cores(K408_DaFloat, 7, uint64_t{1} << 32, 1);
}

TEST(ExhaustiveConversion, K406DaFloatSampleEveryConfig) {
    // An odd stride walks every exponent and many mantissa patterns.
    check_on_both_cores(K406_DaFloat, 5, uint64_t{1} << 32, 61);
}

}  // namespace
