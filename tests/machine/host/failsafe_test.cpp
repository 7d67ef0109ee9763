// Fail-safe arming in the kernel driver, checked from the two-processor
// boot: what the scenarios of tests/machine/init (failsafe_scenarios) and
// the guest's failsafe.cpp printed, and every access the emulator saw.
// The safe sequence is the driver's own way of writing: each safe channel
// (high part at 2c, then low byte at 2c + 1) in channel order, then the
// output word, low byte then high (K408: 0x10, 0x11; K406: 0x0D, 0x0C).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "guest_output.h"
#include "port_record.h"

namespace machine {
namespace {

using Lines = std::vector<std::string>;
using Accesses = std::vector<PortAccess>;

PortAccess W(uint16_t port, uint8_t value) { return {'W', port, value, 1}; }
PortAccess R(uint16_t port, uint8_t value) { return {'R', port, value, 1}; }

// The K408 at 0x2C0 and the K406 at 0x300, with the ports just past them.
bool card_port(uint16_t port) { return (port >= 0x2C0 && port <= 0x2DF) || (port >= 0x300 && port <= 0x31F); }

struct Boot {
    PortRecord ports;
    GuestOutput output;
};

const Boot& smp_boot() {
    static const Boot b{read_port_record(std::string(MACHINE_SMP_DIR) + "/trace.log", card_port),
                        read_guest_output(std::string(MACHINE_SMP_DIR) + "/results.txt")};
    return b;
}

const Lines& lines(const std::string& scenario) { return smp_boot().output.lines.at(scenario); }
const Accesses& accesses(const std::string& scenario) { return smp_boot().ports.at(scenario); }

// The inputs the emulated K408 answers with: 0x2D1 (15..8), 0x2D0 (7..0).
const Accesses k408_inputs = {R(0x2D1, 0xC3), R(0x2D0, 0x5A)};

// The pid the guest printed as "child pid N", so that lines naming it can
// be written out in full.
std::string child_pid(const Lines& out) {
    for (const std::string& line : out)
        if (line.rfind("child pid ", 0) == 0) return line.substr(10);
    ADD_FAILURE() << "no child pid line";
    return "?";
}

// fail_safe's line with its time, which only has to be there, cut off.
std::string without_time(const std::string& line) {
    const size_t at = line.find(" time=");
    EXPECT_NE(at, std::string::npos) << line;
    EXPECT_GT(line.size(), at + 6) << line;
    return line.substr(0, at);
}

TEST(FailSafe, TheAttributeIsTheGroupsAndACardStartsDisarmed) {
    EXPECT_EQ(lines("failsafe-access"), (Lines{"-rw-rw-r-- k40x", "-rw-rw-r-- k40x", "disarmed"}));
    EXPECT_EQ(accesses("failsafe-access"), Accesses{});
}

// Unknown at load (outputs=-1), the word once written, from the driver and
// as libk40x hands it on (Python's set_output keeps the other lines by
// it); the K406 was said to hold 0x1234 at load.
TEST(FailSafe, TheOutputsRequestGivesTheKeptWord) {
    EXPECT_EQ(lines("failsafe-outputs"),
              (Lines{"outputs = 0 unknown", "exit 0", "library: unknown", "exit 0", "transfer = 0", "exit 0",
                     "outputs = 0 word 0x1234", "exit 0", "library: kept 0x1234", "exit 0", "outputs = 0 word 0x1234",
                     "exit 0"}));
    EXPECT_EQ(accesses("failsafe-outputs"), (Accesses{W(0x2D0, 0x34), W(0x2D1, 0x12)}));
}

// The holder's last write, then at its death the safe state (channel 1 at
// 0x123, channel 6 at 0xFED, outputs 0x5AC3), then nothing at all.
TEST(FailSafe, AHolderKilledWithSigkillTripsTheCardAfterItsLastWrite) {
    const Lines& out = lines("failsafe-kill");
    const std::string pid = child_pid(out);
    ASSERT_EQ(out.size(), 9u);
    EXPECT_EQ(Lines(out.begin(), out.begin() + 4),
              (Lines{"arm = 0", "write = 0", "child pid " + pid, "child ended by signal 9"}));
    EXPECT_EQ(without_time(out[4]), "fail_safe: tripped cause=release pid=" + pid);
    EXPECT_EQ(Lines(out.begin() + 5, out.end()),
              (Lines{"exit 0",
                     "k40x k40x.0: k40x-2c0: fail-safe tripped: pid " + pid +
                         " released the card without disarming it; safe state written, writes refused until cleared",
                     "outputs = 0 word 0x5AC3", "exit 0"}));
    EXPECT_EQ(accesses("failsafe-kill"),
              (Accesses{W(0x2C2, 0x0F), W(0x2C3, 0xFF), W(0x2D0, 0xFF), W(0x2D1, 0xFF),  // the holder's
                        W(0x2C2, 0x01), W(0x2C3, 0x23), W(0x2CC, 0x0F), W(0x2CD, 0xED), W(0x2D0, 0xC3),
                        W(0x2D1, 0x5A)}));
}

// A transfer, gpioset, an IIO raw write and the libraries' writes are all
// refused, with one line in the kernel log; reads through each path work.
TEST(FailSafe, ATrippedCardRefusesWritesOnEveryPathAndStillReads) {
    EXPECT_EQ(lines("failsafe-refused"),
              (Lines{"transfer = -1 ESHUTDOWN", "exit 1",
                     "/bin/gpioset: error setting the GPIO line values: Cannot send after transport endpoint shutdown",
                     "exit 1",
                     "error Cannot send after transport endpoint shutdown (108) while writing 'raw' with '5'",
                     "exit 1", "transfer = 0 R:11=C3 R:10=5A", "exit 0",
                     "291", "exit 0",  // channel 1's safe code, 0x123
                     "0", "exit 0",
                     "K408_DriverInit() = 0", "K408_DaHex(0x2C0, 0, 0x123) = 1", "K408_DaFloat(0x2C0, 1, 0, 1.0f) = 1",
                     "K408_DaHex(0x2C0, 8, 0x123) = 23", "K406_DaHex(0x300, 0, 0x123) = 0",
                     "dual_K408_DO(0x2C0, 0x1234)", "K408_DA(0x2C0, 2, 0x0FFF)", "legacy_K408_DO(0x2C0, 0x1234)",
                     "dual_K408_DI(0x2C0) = 0xC35A", "exit 0", "refusals logged: 1"}));
    // The transfer's reads, gpioget's, the K406's write (that card is not
    // tripped) and the libraries' read of the inputs: no write to 0x2C0.
    Accesses expected = k408_inputs;
    expected.insert(expected.end(), k408_inputs.begin(), k408_inputs.end());
    expected.insert(expected.end(), {W(0x300, 0x01), W(0x301, 0x23)});
    expected.insert(expected.end(), k408_inputs.begin(), k408_inputs.end());
    EXPECT_EQ(accesses("failsafe-refused"), expected);
}

// Not an outsider; a member through fail_safe, or through the device file
// opened for writing. Writes then reach the card again.
TEST(FailSafe, AMemberClearsATripAndWritesWorkAgain) {
    EXPECT_EQ(lines("failsafe-clear"),
              (Lines{"/bin/sh: can't create /sys/class/k40x/k40x-2c0/device/fail_safe: Permission denied", "exit 1",
                     "tripped", "exit 0", "disarmed", "transfer = 0", "exit 0"}));
    EXPECT_EQ(accesses("failsafe-clear"), (Accesses{W(0x2C0, 0x01), W(0x2C1, 0x23)}));
    EXPECT_EQ(lines("failsafe-clear-ioctl"),
              (Lines{"arm = 0", "exit 0", "tripped", "clear read-only = -1 EBADF", "clear = 0", "exit 0", "disarmed",
                     "transfer = 0", "exit 0"}));
    // The exit without a disarm wrote the safe outputs (0).
    EXPECT_EQ(accesses("failsafe-clear-ioctl"),
              (Accesses{W(0x2D0, 0x00), W(0x2D1, 0x00), W(0x2C0, 0x02), W(0x2C1, 0x34)}));
}

// A holder stopped with SIGSTOP after one write trips on its 200 ms
// heartbeat (safe: channel 0 at 0). Continued, its writes are refused and
// its reads work; it cannot arm a tripped card; its exit writes nothing.
TEST(FailSafe, AStoppedHolderTripsOnItsHeartbeat) {
    const Lines& out = lines("failsafe-stop");
    const std::string pid = child_pid(out);
    ASSERT_EQ(out.size(), 11u);
    EXPECT_EQ(Lines(out.begin(), out.begin() + 3), (Lines{"arm = 0", "write = 0", "child pid " + pid}));
    EXPECT_EQ(without_time(out[3]), "fail_safe: tripped cause=heartbeat pid=" + pid);
    EXPECT_EQ(Lines(out.begin() + 4, out.end()),
              (Lines{"write while tripped = -1 ESHUTDOWN", "write and read while tripped = -1 ESHUTDOWN",
                     "reads while tripped = 0: c3 5a", "arm while tripped = -1 ESHUTDOWN", "child exit 0", "exit 0",
                     "k40x k40x.0: k40x-2c0: fail-safe tripped: no write for 200 ms (heartbeat of pid " + pid +
                         "); safe state written, writes refused until cleared"}));
    Accesses expected = {W(0x2C0, 0x08), W(0x2C1, 0x00), W(0x2C0, 0x00), W(0x2C1, 0x00)};
    expected.insert(expected.end(), k408_inputs.begin(), k408_inputs.end());
    EXPECT_EQ(accesses("failsafe-stop"), expected);
}

TEST(FailSafe, OneFileArmsACardAndADisarmedCloseWritesNothing) {
    EXPECT_EQ(lines("failsafe-busy"),
              (Lines{"arm keeping everything = -1 EINVAL", "arm code 4096 = -1 EINVAL",
                     "arm code on channel 6 = -1 EINVAL", "arm outputs 0x10000 = -1 EINVAL",
                     "arm heartbeat 9 ms = -1 EINVAL", "arm heartbeat 60001 ms = -1 EINVAL",
                     "arm reserved = -1 EINVAL", "arm first = 0", "arm second = -1 EBUSY",
                     "disarm second = -1 EINVAL", "disarm first = 0", "disarm first again = -1 EINVAL", "exit 0",
                     "disarmed"}));
    EXPECT_EQ(accesses("failsafe-busy"), Accesses{});
}

bool gpio_write(const PortAccess& a) { return a.kind == 'W' && (a.port == 0x30D || a.port == 0x30C); }
bool iio_write(const PortAccess& a) { return a.kind == 'W' && (a.port == 0x300 || a.port == 0x301); }
bool input_read(const PortAccess& a) { return a.kind == 'R' && (a.port == 0x30E || a.port == 0x30F); }

// A 2.5 s heartbeat on the K406 stays fed through three seconds of
// gpioset alone, then three of IIO raw writes alone; gpioget of an input
// alone lets it trip, writing the safe outputs (0). The holder's disarm
// then fails.
TEST(FailSafe, GpioSetsAndIioWritesFeedTheHeartbeatAndReadsDoNot) {
    const Lines& out = lines("failsafe-feed");
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out[0].rfind("fail_safe: armed pid=", 0), 0u) << out[0];
    EXPECT_NE(out[0].find(" heartbeat_ms=2500"), std::string::npos) << out[0];
    EXPECT_EQ(Lines(out.begin() + 1, out.end()),
              (Lines{"armed", "armed", "tripped cause=heartbeat", "exit 0", "arm = 0", "disarm = -1 EINVAL"}));

    const Accesses& bus = accesses("failsafe-feed");
    const Accesses safe = {W(0x30D, 0x00), W(0x30C, 0x00)};
    auto trip = std::search(bus.begin(), bus.end(), safe.begin(), safe.end());
    ASSERT_NE(trip, bus.end()) << "no safe sequence";
    // The gpioset phase, then the IIO phase, then reads only.
    auto first_iio = std::find_if(bus.begin(), trip, iio_write);
    EXPECT_GE(std::count_if(bus.begin(), first_iio, gpio_write), 4);
    EXPECT_TRUE(std::all_of(bus.begin(), first_iio, gpio_write));
    auto first_read = std::find_if(first_iio, trip, input_read);
    EXPECT_GE(std::count_if(first_iio, first_read, iio_write), 4);
    EXPECT_TRUE(std::all_of(first_iio, first_read, iio_write));
    EXPECT_TRUE(std::all_of(first_read, trip, input_read));
    EXPECT_GE(std::count_if(first_read, trip, input_read), 2);
    EXPECT_TRUE(std::all_of(trip + 2, bus.end(), input_read));
}

// Once every file is closed, even a tripped card holds nothing.
TEST(FailSafe, ATrippedCardLetsTheModuleGoWithoutAWarning) {
    EXPECT_EQ(lines("failsafe-unload"), (Lines{"rmmod exit 0", "0", "kernel warnings: 0"}));
}

}  // namespace
}  // namespace machine
