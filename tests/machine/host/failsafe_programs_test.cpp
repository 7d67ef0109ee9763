// The fail-safe through the programs a user runs, checked from the
// two-processor boot (tests/machine/init: failsafe_program_scenarios): a
// cards file names rig, the K408 at 0x2C0 in 0..10 V, safe with channel 4
// (heater) at 0 V, channel 6 at 5 V and the outputs 0x00A5. What the
// programs printed, and every access the emulator saw.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "guest_output.h"
#include "port_record.h"

namespace machine {
namespace {

using Lines = std::vector<std::string>;
using Accesses = std::vector<PortAccess>;

PortAccess W(uint16_t port, uint8_t value) { return {'W', port, value, 1}; }

struct Boot {
    PortRecord ports;
    GuestOutput output;
};

const Boot& smp_boot() {
    static const Boot b{read_port_record(std::string(MACHINE_SMP_DIR) + "/trace.log",
                                         [](uint16_t port) { return port >= 0x2C0 && port <= 0x2DF; }),
                        read_guest_output(std::string(MACHINE_SMP_DIR) + "/results.txt")};
    return b;
}

const Lines& lines(const std::string& scenario) { return smp_boot().output.lines.at(scenario); }
const Accesses& accesses(const std::string& scenario) { return smp_boot().ports.at(scenario); }

// The driver's own sequence: channel 4 at code 0, channel 6 at 5 V (0x7FF),
// high part then low byte, in channel order; then the output word, low
// byte then high.
const Accesses kSafeSequence = {W(0x2C8, 0x00), W(0x2C9, 0x00), W(0x2CC, 0x07), W(0x2CD, 0xFF),
                                W(0x2D0, 0xA5), W(0x2D1, 0x00)};

bool heater_write(const PortAccess& a) { return a.kind == 'W' && (a.port == 0x2C8 || a.port == 0x2C9); }

// The pid a line "WHO pid N" gave.
std::string pid_after(const Lines& out, const std::string& who) {
    for (const std::string& line : out)
        if (line.rfind(who + " pid ", 0) == 0) return line.substr(who.size() + 5);
    ADD_FAILURE() << "no " << who << " pid line";
    return "?";
}

// fail_safe's line with its time, which only has to be there, cut off.
std::string without_time(const std::string& line) {
    const size_t at = line.find(" time=");
    EXPECT_NE(at, std::string::npos) << line;
    return line.substr(0, at);
}

std::string trip_log(const std::string& pid) {
    return "k40x k40x.0: k40x-2c0: fail-safe tripped: pid " + pid +
           " released the card without disarming it; safe state written, writes refused until cleared";
}

// The ramp's writes of the heater, as many as it made before the kill, then
// the safe sequence, then nothing: k40x arm passes the kill on as 137.
TEST(FailSafePrograms, ARampKilledUnderArmLeavesTheSafeStateLast) {
    const Lines& out = lines("failsafe-arm-kill");
    const std::string pid = pid_after(out, "arm");
    ASSERT_EQ(out.size(), 7u);
    EXPECT_EQ(out[1], "exit 137");
    EXPECT_EQ(without_time(out[2]), "fail_safe: tripped cause=release pid=" + pid);
    EXPECT_EQ(out[3], trip_log(pid));
    EXPECT_EQ(without_time(out[4]), "rig: tripped cause=release pid=" + pid);
    EXPECT_EQ(Lines(out.begin() + 5, out.end()),
              (Lines{"rig: safe state: channel 4 (heater) 0 V, channel 6 5 V, outputs 0x00A5; the other channels "
                     "keep theirs",
                     "exit 0"}));

    const Accesses& bus = accesses("failsafe-arm-kill");
    ASSERT_GE(bus.size(), kSafeSequence.size() + 2);
    const auto safe = bus.end() - static_cast<long>(kSafeSequence.size());
    EXPECT_EQ(Accesses(safe, bus.end()), kSafeSequence);
    EXPECT_TRUE(std::all_of(bus.begin(), safe, heater_write));
    // The ramp's first write: 1 V, code 0x199.
    EXPECT_EQ(Accesses(bus.begin(), bus.begin() + 2), (Accesses{W(0x2C8, 0x01), W(0x2C9, 0x99)}));
}

// doctor shows the trip. An outsider cannot clear it, a member can; then
// the heater takes writes again (2.5 V, code 0x3FF).
TEST(FailSafePrograms, KSafeClearsATripForAMemberOnly) {
    const Lines& out = lines("failsafe-arm-clear");
    const std::string pid = pid_after(lines("failsafe-arm-kill"), "arm");
    ASSERT_EQ(out.size(), 8u);
    EXPECT_EQ(out[0].rfind("Fail-safe of rig: tripped cause=release pid=" + pid + " time=", 0), 0u) << out[0];
    EXPECT_EQ(Lines(out.begin() + 1, out.end()),
              (Lines{"k40x: safe: /dev/k40x-2c0: Permission denied (clearing a trip takes the group k40x)", "exit 1",
                     "rig: disarmed",
                     "rig: safe state: channel 4 (heater) 0 V, channel 6 5 V, outputs 0x00A5; the other channels "
                     "keep theirs",
                     "exit 0", "rig: K408 0x2C0 channel 4: code 1023 (0x3FF) = 2.4982 V in 0..10 V", "exit 0"}));
    // doctor's probe reads; the only writes are the member's.
    Accesses writes;
    std::ranges::copy_if(accesses("failsafe-arm-clear"), std::back_inserter(writes),
                         [](const PortAccess& a) { return a.kind == 'W'; });
    EXPECT_EQ(writes, (Accesses{W(0x2C8, 0x03), W(0x2C9, 0xFF)}));
}

// The server armed its card from the cards file; killed, it trips it: the
// safe sequence is the last thing on the bus.
TEST(FailSafePrograms, AKilledModbusServerTripsItsCard) {
    if (!MACHINE_HAS_MODBUS) GTEST_SKIP() << "built without k40x-modbus for this processor";
    const Lines& out = lines("failsafe-modbus-kill");
    const std::string pid = pid_after(out, "server");
    ASSERT_EQ(out.size(), 6u);
    EXPECT_EQ(out[1], "k40x-modbus: fail-safe: rig armed: a crash of this server trips it");
    EXPECT_EQ(out[2], "exit 137");
    EXPECT_EQ(without_time(out[3]), "fail_safe: tripped cause=release pid=" + pid);
    EXPECT_EQ(out[4], trip_log(pid));
    EXPECT_EQ(out[5], "kernel warnings: 0");

    const Accesses& bus = accesses("failsafe-modbus-kill");
    ASSERT_GE(bus.size(), kSafeSequence.size());
    EXPECT_EQ(Accesses(bus.end() - static_cast<long>(kSafeSequence.size()), bus.end()), kSafeSequence);
}

}  // namespace
}  // namespace machine
