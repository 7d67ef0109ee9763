// Every single-precision input, in every range, through the exported volts
// entry points on a simulated card, against the exact integer reference.
// K408_DaFloat gets all 2^32 bit patterns x 4 config codes; K406_DaFloat,
// which shares the conversion, a strided sample. One process per core, each
// with a card file of its own, reading the code back from the written plane.
#include <gtest/gtest.h>

#include <bit>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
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

// Runs check_range in a child process with a card file of its own, so the
// two halves share no access counter (one shared counter would make both
// cores queue on its cache line), and returns what it found.
class CheckInChild {
public:
    CheckInChild(DaFloat da_float, uint16_t channel, uint64_t first, uint64_t end,
                 uint64_t stride, const std::string& card_path) {
        if (pipe(pipe_) != 0) return;
        pid_ = fork();
        if (pid_ != 0) {
            close(pipe_[1]);
            return;
        }
        // The child's first library call below chooses its backend: this file.
        setenv("PORTIO_SIM", card_path.c_str(), 1);
        Findings found;
        if (K406_DriverInit() != ErrNone) _exit(3);
        const portsim::SimCard card(card_path, portsim::Create::No);
        if (!card.is_open()) _exit(4);
        found = check_range(card, da_float, 0x2C0, channel, first, end, stride);
        const auto shown = static_cast<uint32_t>(found.first.size());
        (void)!write(pipe_[1], &found.mismatches, sizeof found.mismatches);
        (void)!write(pipe_[1], &shown, sizeof shown);
        (void)!write(pipe_[1], found.first.data(), shown * sizeof(Mismatch));
        _exit(0);
    }

    // Waits for the child; false when it failed to report.
    bool collect(Findings* found) {
        if (pid_ <= 0) return false;
        uint32_t shown = 0;
        bool ok = read(pipe_[0], &found->mismatches, sizeof found->mismatches) ==
                      static_cast<ssize_t>(sizeof found->mismatches) &&
                  read(pipe_[0], &shown, sizeof shown) == static_cast<ssize_t>(sizeof shown) &&
                  shown <= 8;
        if (ok) {
            found->first.resize(shown);
            ok = read(pipe_[0], found->first.data(), shown * sizeof(Mismatch)) ==
                 static_cast<ssize_t>(shown * sizeof(Mismatch));
        }
        close(pipe_[0]);
        int status = 0;
        waitpid(pid_, &status, 0);
        return ok && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

private:
    int pipe_[2] = {-1, -1};
    pid_t pid_ = -1;
};

// Splits [0, end) between two processes, one per core, and reports what
// they found.
void check_on_both_cores(DaFloat da_float, uint16_t channel, uint64_t end, uint64_t stride) {
    const std::string dir = std::filesystem::path(std::getenv("PORTIO_SIM")).parent_path();
    const uint64_t middle = end / 2 / stride * stride;
    CheckInChild halves[2] = {{da_float, channel, 0, middle, stride, dir + "/low.portsim"},
                              {da_float, channel, middle, end, stride, dir + "/high.portsim"}};
    std::ostringstream report;
    uint64_t total = 0;
    for (CheckInChild& half : halves) {
        Findings f;
        ASSERT_TRUE(half.collect(&f)) << "a checking process failed";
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
