// Checks the Secure Boot machine's one boot of checks (boot-secure): the
// kernel locked down by Secure Boot alone; the driver as k40x-dkms builds
// it, signed with the enrolled db key, serving its built-in cards to a
// member of k40x with the published sequences and nothing beside them;
// the same module unsigned, signed with another key, or given base=,
// refused; and doctor naming each case. The machine boots before these
// tests run (CTest fixture "machine_secureboot").
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "guest_output.h"
#include "port_record.h"
#include "published_calls.h"

namespace machine {
namespace {

// The cards' windows with the ports just past them.
bool card_port(uint16_t port) { return (port >= 0x2C0 && port <= 0x2DF) || (port >= 0x300 && port <= 0x31F); }

// The serial ports the scenario's output and the console go through.
bool system_port(uint16_t port) { return (port >= 0x2F8 && port <= 0x2FF) || (port >= 0x3F8 && port <= 0x3FF); }

struct Boot {
    PortRecord ports;
    PortRecord every_port;
    GuestOutput output;
};

const Boot& secure_boot() {
    static const Boot boot = [] {
        Boot b;
        b.ports = read_port_record(SECUREBOOT_BOOT_DIR "/trace.log", card_port);
        b.every_port = read_port_record(SECUREBOOT_BOOT_DIR "/trace.log",
                                        [](uint16_t port) { return !system_port(port); });
        b.output = read_guest_output(SECUREBOOT_BOOT_DIR "/results.txt");
        return b;
    }();
    return boot;
}

const std::vector<std::string>& lines(const std::string& scenario) {
    return secure_boot().output.lines.at(scenario);
}

// The summary the generator makes of tests/machine/secureboot/cards.toml.
constexpr const char* kBuiltinCards =
    "rig=K408@0x2c0 range=0..5 outputs=-1; "
    "bench=K406@0x300 range=-5..5:0..10:-5..5:-5..5:-5..5:-5..5 outputs=0x1234";

TEST(SecureBoot, TheKernelIsLockedDownBySecureBootNotByItsCommandLine) {
    EXPECT_EQ(lines("lockdown"), (std::vector<std::string>{"none [integrity] confidentiality", "exit 0"}));
    const std::vector<std::string>& log = lines("secure-boot-log");
    EXPECT_TRUE(contains_in_order(log, {"Kernel is locked down from EFI Secure Boot; see man kernel_lockdown.7",
                                        "secureboot: Secure boot enabled"}));
    for (const std::string& line : log)
        EXPECT_EQ(line.find("lockdown="), std::string::npos) << line;
}

TEST(SecureBoot, TheSignedModuleServesItsBuiltInCardsWithoutParameters) {
    EXPECT_EQ(lines("builtin-cards"), (std::vector<std::string>{kBuiltinCards, "exit 0"}));
    EXPECT_EQ(lines("driver-load"), (std::vector<std::string>{
        "exit 0", "/dev/k40x-2c0 crw-rw---- k40x", "/dev/k40x-300 crw-rw---- k40x",
        "02c0-02d1 : k40x", "0300-030f : k40x"}));
    EXPECT_EQ(secure_boot().ports.at("driver-load"), std::vector<PortAccess>{});
}

// As a member of k40x, no capability, port instructions refused by lockdown.
TEST(SecureBoot, AMemberDrivesBothCardsWithThePublishedSequencesAndNothingElse) {
    const Boot& b = secure_boot();
    EXPECT_EQ(lines("member"), lines_printed(true, calls_on_both_cards()));
    EXPECT_TRUE(made_the_accesses_of_all_calls(b.ports.at("member"), calls_on_both_cards()));
    for (const PortAccess& a : b.every_port.at("member"))
        EXPECT_TRUE((a.port >= 0x2C0 && a.port <= 0x2D1) || (a.port >= 0x300 && a.port <= 0x30F))
            << testing::PrintToString(a);
}

struct Refusal {
    std::string scenario;
    std::string refused;          // what the loader says
    std::string doctor_fix;       // the start of doctor's fix line after it
    std::string doctor_log_line;  // the kernel's reason, as doctor quotes it
};

void PrintTo(const Refusal& r, std::ostream* out) { *out << r.scenario; }

class Refused : public testing::TestWithParam<Refusal> {};

TEST_P(Refused, NotLoadedNoPortTouchedAndDoctorSaysWhy) {
    const Refusal& r = GetParam();
    EXPECT_EQ(lines("refused-" + r.scenario), (std::vector<std::string>{r.refused, "exit 1"}));
    EXPECT_EQ(secure_boot().every_port.at("refused-" + r.scenario), std::vector<PortAccess>{});
    const std::vector<std::string>& doctor = lines("doctor-" + r.scenario);
    EXPECT_TRUE(contains_in_order(doctor, {
        "  kernel lockdown: integrity",
        "  kernel driver k40x: not loaded; under kernel lockdown (integrity) the kernel loads only signed modules",
        std::string("    built-in cards: ") + kBuiltinCards,
        "    " + r.doctor_log_line,
        "exit 1"}));
    bool fix = false;
    for (const std::string& line : doctor) fix = fix || line.rfind("  fix: " + r.doctor_fix, 0) == 0;
    EXPECT_TRUE(fix) << "no fix line starting \"" << r.doctor_fix << "\"";
}

INSTANTIATE_TEST_SUITE_P(SecureBoot, Refused, testing::Values(
    Refusal{"unsigned",
            "insmod: ERROR: could not insert module /lib/modules/k40x-unsigned.ko: Key was rejected by service",
            "only a module signed with a key this machine trusts loads",
            "Loading of unsigned module is rejected"},
    Refusal{"other-key",
            "insmod: ERROR: could not insert module /lib/modules/k40x-other-key.ko: Key was rejected by service",
            "key not enrolled: the module is signed with a key this machine does not trust",
            "Loading of module with unavailable key is rejected"},
    // The signed module itself, given the card on the command line.
    Refusal{"base", "modprobe: ERROR: could not insert 'k40x': Operation not permitted",
            "kernel lockdown (integrity) refuses base= and family=",
            "Lockdown: modprobe: unsafe module parameters is restricted; see man kernel_lockdown.7"}),
    [](const testing::TestParamInfo<Refusal>& param_info) {
        std::string name = param_info.param.scenario;
        std::erase(name, '-');
        return name;
    });

TEST(SecureBoot, DoctorSeesTheDriverAndThenACardsFileChangedSinceTheBuild) {
    EXPECT_TRUE(contains_in_order(lines("doctor-member"), {
        "  kernel driver k40x: loaded, serving 2 cards",
        std::string("    built-in cards: ") + kBuiltinCards,
        "  => real ports reachable through the k40x kernel driver (only the ports of its cards)",
        "exit 0"}));
    for (const std::string& line : lines("doctor-member")) EXPECT_EQ(line.find("fix:"), std::string::npos) << line;
    bool stale = false;
    for (const std::string& line : lines("doctor-stale"))
        stale = stale || line.rfind("  fix: built-in list differs from the cards file /etc/k40x/cards.toml: "
                                    "rebuild with: sudo dkms build --force k40x/",
                                    0) == 0;
    EXPECT_TRUE(stale);
}

}  // namespace
}  // namespace machine
