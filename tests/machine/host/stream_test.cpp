// Kernel-timed output, checked from the events boot: a K408 at 0x2C0 whose
// output buffer Debian's iio_writedev feeds and whose own timer trigger
// plays it at 10 kHz. Channel c's code goes out as its bits 11..8 to 2c,
// then bits 7..0 to 2c + 1, and the scans' channels in channel order; the
// record must hold exactly the scans, and nothing else on the card.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "guest_output.h"
#include "port_record.h"

namespace machine {
namespace {

using Lines = std::vector<std::string>;
using Scan = std::vector<uint16_t>;  // one code per channel played

// The K408's window and the ports just past it.
bool stream_card_port(uint16_t port) { return port >= 0x2C0 && port <= 0x2DF; }

struct StreamBoot {
    PortRecord ports;
    GuestOutput output;
};

const StreamBoot& stream_boot() {
    static const StreamBoot b{
        read_port_record(std::string(MACHINE_EVENTS_DIR) + "/trace.log", stream_card_port),
        read_guest_output(std::string(MACHINE_EVENTS_DIR) + "/results.txt")};
    return b;
}

const Lines& lines(const std::string& scenario) { return stream_boot().output.lines.at(scenario); }
const std::vector<PortAccess>& accesses(const std::string& scenario) { return stream_boot().ports.at(scenario); }

// The writes that play scans on channels first, first + 1, ...
std::vector<PortAccess> scan_writes(const std::vector<Scan>& scans, unsigned first) {
    std::vector<PortAccess> writes;
    for (const Scan& scan : scans)
        for (unsigned i = 0; i < scan.size(); ++i) {
            const auto high = static_cast<uint16_t>(0x2C0 + 2 * (first + i));
            writes.push_back({'W', high, static_cast<uint32_t>(scan[i] >> 8), 1});
            writes.push_back({'W', static_cast<uint16_t>(high + 1), static_cast<uint32_t>(scan[i] & 0xFF), 1});
        }
    return writes;
}

// As the guest's init writes them to /tmp/stream.bin: channels 1 and 2.
const std::vector<Scan> kFileScans = {{0x111, 0xF01}, {0x222, 0xE02}, {0x333, 0xD03}, {0x444, 0xC04},
                                      {0x555, 0xB05}, {0x666, 0xA06}, {0x777, 0x907}, {0x888, 0x808}};

TEST(KernelTimedOutput, IioWritedevPlaysExactlyTheFilesScansInOrder) {
    EXPECT_EQ(accesses("stream-writedev"), scan_writes(kFileScans, 1));
    // Each channel reads back the last scan's code: 0x888 and 0x808.
    EXPECT_EQ(lines("stream-writedev"),
              (Lines{"exit 0", "scans 8", "in the lateness histogram 8", "2184", "2056"}));
}

// The rows of /tmp/play.csv on channels 1 and 2 in 0..5 V (819 codes a volt).
TEST(KernelTimedOutput, PlayTimedByTheKernelWritesWhatPlayTimedByItselfWrites) {
    const std::vector<Scan> rows = {{0x333, 0xCCC}, {0x666, 0x999}, {0x999, 0x666}, {0xCCC, 0x333}};
    EXPECT_EQ(accesses("stream-play-process"), scan_writes(rows, 1));
    EXPECT_EQ(accesses("stream-play-kernel"), accesses("stream-play-process"));
    EXPECT_EQ(lines("stream-play-process"), (Lines{"exit 0", "\"updates\":4"}));
    EXPECT_EQ(lines("stream-play-kernel"),
              (Lines{"exit 0", "\"updates\":4", "\"timing\":\"kernel\"", "\"underruns\":0"}));
}

// The rules give the group k40x the buffer's device file and what sets a
// stream up, and nothing else of the stream: not its counters, not the
// buffer's watermark.
TEST(KernelTimedOutputForTheGroup, TheRulesGiveTheGroupExactlyTheStreamsFiles) {
    Lines expected = {"crw-rw---- k40x /dev/iio:deviceN", "-rw-rw-r-- k40x trigger sampling_frequency",
                      "-rw-rw-r-- k40x stream_repeat"};
    for (const std::string directory : {"buffer/", "buffer0/"})
        for (const std::string file : {"enable", "length"}) expected.push_back("-rw-rw-r-- k40x " + directory + file);
    for (const std::string directory : {"buffer0/", "scan_elements/"})
        for (int channel = 0; channel < 8; ++channel)
            expected.push_back("-rw-rw-r-- k40x " + directory + "out_voltage" + std::to_string(channel) + "_en");
    expected.push_back("-rw-rw-r-- k40x trigger/current_trigger");
    EXPECT_EQ(lines("stream-group-access"), expected);
}

// The rows of the root's runs above, played by a member (auto takes the
// kernel for it too), then by a user outside the group.
TEST(KernelTimedOutputForTheGroup, AMemberPlaysWhatRootPlaysAndAnOutsiderIsRefused) {
    const Lines kernel_timed = {"exit 0", "\"updates\":4", "\"timing\":\"kernel\"", "\"underruns\":0"};
    for (const std::string timing : {"kernel", "auto"}) {
        SCOPED_TRACE(timing);
        EXPECT_EQ(lines("stream-play-member-" + timing), kernel_timed);
        EXPECT_EQ(accesses("stream-play-member-" + timing), accesses("stream-play-process"));
    }
    // Neither timing gets past the want of a way to the card.
    for (const std::string timing : {"kernel", "auto"}) {
        SCOPED_TRACE(timing);
        EXPECT_EQ(lines("stream-play-outsider-" + timing),
                  (Lines{"exit 1", "k40x: play: this process has no port access (run \"k40x doctor\" to see why)"}));
        EXPECT_TRUE(accesses("stream-play-outsider-" + timing).empty());
    }
}

TEST(KernelTimedOutputForTheGroup, AMemberPlaysAFileWithIioWritedev) {
    EXPECT_EQ(accesses("stream-writedev-member"), scan_writes(kFileScans, 1));
    EXPECT_EQ(lines("stream-writedev-member"), (Lines{"exit 0", "exit 0"}));
}

TEST(KernelTimedOutput, TicksWithAnEmptyBufferWriteNothing) {
    EXPECT_EQ(lines("stream-underrun"), (Lines{"scans 0"}));
    EXPECT_TRUE(accesses("stream-underrun").empty());
}

// Four scans on channel 0, taken once from the buffer, then played again
// from the first until the buffer is disabled.
TEST(KernelTimedOutput, RepeatModePlaysTheBufferAgainAndAgainInOrder) {
    const std::vector<Scan> cycle = {{0x1A1}, {0x2B2}, {0x3C3}, {0x4D4}};
    const auto& written = accesses("stream-repeat");
    ASSERT_EQ(written.size() % 2, 0u) << "a code cut in half";
    const size_t scans = written.size() / 2;
    EXPECT_GE(scans, 3 * cycle.size()) << "fewer than three rounds";
    std::vector<Scan> expected;
    for (size_t i = 0; i < scans; ++i) expected.push_back(cycle[i % cycle.size()]);
    EXPECT_EQ(written, scan_writes(expected, 0));
    EXPECT_EQ(lines("stream-repeat"), (Lines{"exit 0"}));
}

// A rate of 0, a rate above 20 kHz and a buffer without a channel.
TEST(KernelTimedOutput, BadRequestsAreRefusedWithNothingOnTheBus) {
    const std::string refused = "sh: write error: Invalid argument";
    EXPECT_EQ(lines("stream-refused"), (Lines{refused, "exit 1", refused, "exit 1", "1000", refused, "exit 1", "0"}));
    EXPECT_TRUE(accesses("stream-refused").empty());
}

TEST(KernelTimedOutput, UnloadIsRefusedWhileAStreamRunsAndDisablingStopsTheWrites) {
    EXPECT_EQ(lines("stream-unload"), (Lines{"rmmod: can't unload module 'k40x': Resource temporarily unavailable",
                                             "rmmod exit 1", "1"}));
    EXPECT_FALSE(accesses("stream-unload").empty()) << "the stream never played";
    EXPECT_EQ(lines("stream-disabled"), (Lines{"scans after the disable: 0"}));
    EXPECT_TRUE(accesses("stream-disabled").empty()) << "a write after the disable";
}

// The holder of the card's fail-safe is killed while a repeated scan plays:
// the scans, then the safe word, and nothing after it, though the buffer
// stays enabled until told otherwise.
TEST(KernelTimedOutput, ATripStopsTheStreamAndTheSafeWordIsTheLastWrite) {
    EXPECT_EQ(lines("stream-trip"),
              (Lines{"fail_safe: armed", "fail_safe: tripped cause=release", "sh: write error: Cannot send after transport endpoint shutdown",
                     "exit 1", "rmmod exit 0"}));
    const auto& written = accesses("stream-trip");
    const std::vector<PortAccess> safe_word = {{'W', 0x2D0, 0x00, 1}, {'W', 0x2D1, 0x00, 1}};
    ASSERT_GT(written.size(), safe_word.size()) << "the stream never played";
    const std::vector<PortAccess> before(written.begin(), written.end() - 2);
    EXPECT_EQ(std::vector<PortAccess>(written.end() - 2, written.end()), safe_word);
    ASSERT_EQ(before.size() % 2, 0u) << "a code cut in half";
    std::vector<Scan> expected;
    for (size_t i = 0; i < before.size() / 2; ++i) expected.push_back({static_cast<uint16_t>(i % 2 ? 0x6F6 : 0x5E5)});
    EXPECT_EQ(before, scan_writes(expected, 0));
}

}  // namespace
}  // namespace machine
