// Checks what the emulated PC saw of every scenario run inside it: each
// port access (order, port, value, width) against the register sequences
// the card documentation publishes, written out here by hand, and what the
// calls and programs returned. The machine boots before these tests run
// (CTest fixture "machine").
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <type_traits>
#include <vector>

#include "guest_output.h"
#include "port_record.h"
#include "published_calls.h"

namespace machine {
namespace {

// The cards' registers at bases 0x2C0 and 0x300 with the ports just past
// them (where an off-by-one would land), and the places the calls whose
// register sums wrap at 65536 reach.
bool card_port(uint16_t port) {
    return (port >= 0x2C0 && port <= 0x2DF) || (port >= 0x300 && port <= 0x31F) || port >= 0xFFF0 ||
           port <= 0x0001;
}

struct Boot {
    PortRecord ports;
    GuestOutput output;
};

const Boot& boot(const std::string& dir) {
    static std::map<std::string, Boot> boots;
    auto [it, fresh] = boots.try_emplace(dir);
    if (fresh) {
        it->second.ports = read_port_record(dir + "/trace.log", card_port);
        it->second.output = read_guest_output(dir + "/results.txt");
    }
    return it->second;
}

const Boot& normal_boot() { return boot(MACHINE_BOOT_DIR); }
const Boot& lockdown_boot() { return boot(MACHINE_LOCKDOWN_DIR); }
const Boot& smp_boot() { return boot(MACHINE_SMP_DIR); }

const std::vector<Call>& all_calls() {
    static const std::vector<Call> calls = {
        {"K406_DriverInit() = 0", {}, "K406_DriverInit() = 1"},
        {"K408_DriverInit() = 0", {}, "K408_DriverInit() = 1"},
        {"K406_DaHex(0x2C0, 0, 0x1ABC) = 0", {W(0x2C0, 0x0A), W(0x2C1, 0xBC)}},
        {"K406_DaHex(0x2C0, 6, 0x123) = 23", {}},
        {"K406_DaFloat(0x2C0, 5, 0, 3.5f) = 0", {W(0x2CA, 0x0B), W(0x2CB, 0x32)}},
        {"K406_DaFloat(0x2C0, 6, 0, 1.0f) = 23", {}},
        {"K406_DaFloat(0x2C0, 0, 4, 1.0f) = 15", {}},
        {"K408_DaHex(0x2C0, 7, 0x0FFF) = 0", {W(0x2CE, 0x0F), W(0x2CF, 0xFF)}},
        {"K408_DaHex(0x2C0, 8, 0x0FFF) = 23", {}},
        {"K408_DaFloat(0x2C0, 3, 2, 2.5f) = 0", {W(0x2C6, 0x0B), W(0x2C7, 0xFF)}},
        {"K408_DaFloat(0x2C0, 6, 0, -1.0f) = 0", {W(0x2CC, 0x0C), W(0x2CD, 0xCD)}},
        {"K408_DaFloat(0x2C0, 8, 0, 1.0f) = 23", {}},
        {"K408_DaFloat(0x2C0, 1, 0xFFFF, 1.0f) = 15", {}},
        {"K406_DO(0x2C0, 0x8001)", {W(0x2CD, 0x01), W(0x2CC, 0x80)}},
        {"dual_K408_DO(0x2C0, 0x1234)", {W(0x2D0, 0x34), W(0x2D1, 0x12)}},
        {"K406_DI(0x2C0) = 0xA53C", {R(0x2CE, kIn2CE), R(0x2CF, kIn2CF)}, "K406_DI(0x2C0) = 0xFFFF"},
        {"dual_K408_DI(0x2C0) = 0xC35A", {R(0x2D1, kIn2D1), R(0x2D0, kIn2D0)},
         "dual_K408_DI(0x2C0) = 0xFFFF"},
        {"K408_DA(0x2C0, 2, 0x0FFF)", {W(0x2C4, 0x0F), W(0x2C5, 0xFF)}},
        {"K408_DA(0x2C0, 8, 0x0123)", {}},
        {"legacy_K408_DO(0x2C0, 0x1234)", {W(0x2D0, 0x12), W(0x2D1, 0x34)}},
        {"legacy_K408_DI(0x2C0) = 0x5AC3", {R(0x2D0, kIn2D0), R(0x2D1, kIn2D1)},
         "legacy_K408_DI(0x2C0) = 0xFFFF"},
        {"K406_DaHex(0xFFFF, 0, 0x0ABC) = 0", {W(0xFFFF, 0x0A), W(0x0000, 0xBC)}},
        {"K406_DO(0xFFF4, 0xBEEF)", {W(0x0001, 0xEF), W(0x0000, 0xBE)}},
        {"dual_K408_DO(0xFFF0, 0xCAFE)", {W(0x0000, 0xFE), W(0x0001, 0xCA)}},
        {"K406_DriverClose()", {}},
        {"K408_DriverClose()", {}},
        {"second thread:", {}},
        {"K408_DaHex(0x2C0, 1, 0x0456) = 0", {W(0x2C2, 0x04), W(0x2C3, 0x56)}},
        {"K406_DI(0x2C0) = 0xA53C", {R(0x2CE, kIn2CE), R(0x2CF, kIn2CF)}, "K406_DI(0x2C0) = 0xFFFF"},
        {"legacy_K408_DO(0x2C0, 0x00FF)", {W(0x2D0, 0x00), W(0x2D1, 0xFF)}},
        {"exit 0", {}},
    };
    return calls;
}

// Test names from scenario names, which may hold '-'.
struct NameOfScenario {
    template <class Param>
    std::string operator()(const testing::TestParamInfo<Param>& param_info) const {
        std::string name;
        if constexpr (std::is_convertible_v<Param, std::string>) name = param_info.param;
        else name = param_info.param.scenario;
        std::erase(name, '-');
        return name;
    }
};

// Test parameters show as their scenario's name.
template <class Param>
    requires requires(Param p) { p.scenario; }
void PrintTo(const Param& param, std::ostream* out) {
    *out << param.scenario;
}

TEST(Machine, EveryScenarioRanAndIsMarkedInThePortRecord) {
    std::vector<std::pair<const Boot*, std::vector<std::string>>> boots = {
        {&normal_boot(), {"no-ioperm", "doctor-no-ioperm", "driver-load", "driver-class", "root", "user", "rawio", "k40x",
                          "doctor-root", "doctor-user", "doctor-rawio"}},
        {&lockdown_boot(), {"lockdown", "doctor-lockdown", "driver-lockdown", "driver-lockdown-log",
                            "doctor-lockdown-refused", "end"}},
        {&smp_boot(), {"driver-load", "hammer", "hammer-signalled", "failsafe-access", "failsafe-outputs",
                       "failsafe-kill", "failsafe-refused", "failsafe-clear", "failsafe-clear-ioctl", "failsafe-stop",
                       "failsafe-busy", "failsafe-feed", "failsafe-unload", "failsafe-arm-kill",
                       "failsafe-arm-clear"}},
    };
    if (MACHINE_HAS_PANELS) boots[0].second.insert(boots[0].second.end(), {"panel-K408", "panel-K406"});
    boots[0].second.insert(boots[0].second.end(), {"member", "member-beside", "member-k40x"});
    if (MACHINE_HAS_PANELS) boots[0].second.push_back("member-panel-K408");
    boots[0].second.insert(boots[0].second.end(),
                           {"doctor-member", "driver-info-K408", "driver-info-K406", "driver-bad-K408",
                            "driver-bad-K406", "driver-member", "driver-outsider", "devices-access", "gpio-detect",
                            "gpio-unknown-word", "gpio-as-is-unknown", "gpio-mixed", "gpio-several", "gpio-K406",
                            "gpio-mixed-read", "gpio-inputs", "gpio-refused", "iio-info", "iio-K408", "iio-K406",
                            "iio-scale", "iio-mixed", "iio-refused", "driver-unload", "driver-overlap",
                            "driver-overlap-log", "driver-overlap-first", "driver-bad-parameters", "driver-builtin",
                            "driver-kernel-log", "end"});
    if (MACHINE_HAS_MODBUS) boots[2].second.push_back("failsafe-modbus-kill");
    boots[2].second.push_back("end");
    for (const auto& [b, scenarios] : boots) {
        EXPECT_EQ(b->output.order, scenarios);
        for (const std::string& name : scenarios)
            EXPECT_TRUE(b->ports.count(name)) << "no mark \"" << name << "\" in the port record";
        // Nothing else in the machine touches the card's ports.
        EXPECT_EQ(b->ports.at(""), std::vector<PortAccess>{});
        EXPECT_EQ(b->ports.at("end"), std::vector<PortAccess>{});
    }
}

// Port instructions as root, the /dev/port fallback where the kernel
// refuses ioperm, and an ordinary user holding only CAP_SYS_RAWIO: the
// same calls, the same results, the same accesses.
class WithPortAccess : public testing::TestWithParam<std::string> {};

TEST_P(WithPortAccess, EveryEntryPointMakesThePublishedSequence) {
    const Boot& b = normal_boot();
    EXPECT_EQ(b.output.lines.at(GetParam()), lines_printed(true, all_calls()));
    EXPECT_TRUE(made_the_accesses_of_all_calls(b.ports.at(GetParam()), all_calls()));
}

INSTANTIATE_TEST_SUITE_P(Machine, WithPortAccess, testing::Values("root", "no-ioperm", "rawio"),
                         NameOfScenario());

// An ordinary user, and root under kernel lockdown: DriverInit reports no
// port access, nothing reaches a port, reads give what an empty bus gives.
struct Refused {
    const char* scenario;
    const Boot& (*boot)();
};

class WithoutPortAccess : public testing::TestWithParam<Refused> {};

TEST_P(WithoutPortAccess, NothingReachesAPort) {
    const Boot& b = GetParam().boot();
    EXPECT_EQ(b.output.lines.at(GetParam().scenario), lines_printed(false, all_calls()));
    EXPECT_EQ(b.ports.at(GetParam().scenario), std::vector<PortAccess>{});
}

INSTANTIATE_TEST_SUITE_P(Machine, WithoutPortAccess,
                         testing::Values(Refused{"user", normal_boot}, Refused{"lockdown", lockdown_boot}),
                         NameOfScenario());

TEST(Machine, CommandLineToolDrivesTheCard) {
    const Boot& b = normal_boot();
    EXPECT_EQ(b.output.lines.at("k40x"), (std::vector<std::string>{
        "K408 0x2C0 channel 3: code 3071 (0xBFF) = 2.4994 V in -5..5 V", "exit 0",
        "K406 0x2C0 channel 0: code 2047 (0x7FF) = 4.9988 V in 0..10 V", "exit 0",
        "exit 0",
        "0xC35A", "exit 0"}));
    EXPECT_EQ(b.ports.at("k40x"), (std::vector<PortAccess>{
        W(0x2C6, 0x0B), W(0x2C7, 0xFF),
        W(0x2C0, 0x07), W(0x2C1, 0xFF),
        W(0x2D0, 0x01), W(0x2D1, 0x80),
        R(0x2D1, kIn2D1), R(0x2D0, kIn2D0)}));
}

struct Doctor {
    const char* scenario;
    const Boot& (*boot)();
    std::vector<std::string> lines;  // among what it prints, in this order
    std::vector<PortAccess> accesses;
};

class DoctorOnTheMachine : public testing::TestWithParam<Doctor> {};

TEST_P(DoctorOnTheMachine, NamesTheRealReasonAndExitsAccordingly) {
    const Boot& b = GetParam().boot();
    EXPECT_TRUE(contains_in_order(b.output.lines.at(GetParam().scenario), GetParam().lines));
    EXPECT_EQ(b.ports.at(GetParam().scenario), GetParam().accesses);
}

INSTANTIATE_TEST_SUITE_P(Machine, DoctorOnTheMachine, testing::Values(
    Doctor{"doctor-root", normal_boot, {
        "  rights: effective uid 0 (root), CAP_SYS_RAWIO present",
        "  kernel lockdown: none",
        "  port instructions: allowed (ioperm granted)",
        "Result: this process can reach the ports through the port instructions.",
        "K408 at 0x2C0: inputs read 0xC35A: something answers there.",
        "exit 0"}, {R(0x2D1, kIn2D1), R(0x2D0, kIn2D0)}},
    Doctor{"doctor-user", normal_boot, {
        "  rights: effective uid 1000 (not root), CAP_SYS_RAWIO absent",
        "  port instructions: refused: not root and no CAP_SYS_RAWIO (ioperm: EPERM)",
        "  kernel driver k40x: loaded, serving 2 cards",
        "    /dev/k40x-2c0: this user may not open it (EACCES): it belongs to group k40x, mode 0660, "
        "and this process is not in group k40x",
        "    /dev/k40x-300: this user may not open it (EACCES): it belongs to group k40x, mode 0660, "
        "and this process is not in group k40x",
        "  /dev/port: exists, but this user may not open it (EACCES)",
        "  fix: add this user to group k40x: sudo adduser $USER k40x, then log in again",
        "exit 1"}, {}},
    Doctor{"doctor-member", normal_boot, {
        "  rights: effective uid 1000 (not root), CAP_SYS_RAWIO absent",
        "  port instructions: refused: not root and no CAP_SYS_RAWIO (ioperm: EPERM)",
        "  kernel driver k40x: loaded, serving 2 cards",
        "    /dev/k40x-2c0: K408, ports 0x2C0-0x2D1: this user may open it",
        "      GPIO chip /dev/gpiochip0 (this user may open it); IIO device iio:device0 "
        "(/sys/bus/iio/devices/iio:device0)",
        "    /dev/k40x-300: K406, ports 0x300-0x30F: this user may open it",
        "      GPIO chip /dev/gpiochip1 (this user may open it); IIO device iio:device1 "
        "(/sys/bus/iio/devices/iio:device1)",
        "Result: this process can reach the ports through the k40x kernel driver (only the ports of "
        "its cards).",
        "K408 at 0x2C0: inputs read 0xC35A: something answers there.",
        "exit 0"}, {R(0x2D1, kIn2D1), R(0x2D0, kIn2D0)}},
    Doctor{"doctor-no-ioperm", normal_boot, {
        "  port instructions: refused: this kernel has no port-permission support (ioperm: ENOSYS)",
        "  /dev/port: opens read-write",
        "Result: this process can reach the ports through /dev/port (one system call per access).",
        "K408 at 0x2C0: inputs read 0xC35A: something answers there.",
        "exit 0"}, {R(0x2D1, kIn2D1), R(0x2D0, kIn2D0)}},
    Doctor{"doctor-rawio", normal_boot, {
        "  rights: effective uid 1000 (not root), CAP_SYS_RAWIO present",
        "  port instructions: allowed (ioperm granted)",
        "Result: this process can reach the ports through the port instructions.",
        "K408 at 0x2C0: inputs read 0xC35A: something answers there.",
        "exit 0"}, {R(0x2D1, kIn2D1), R(0x2D0, kIn2D0)}},
    Doctor{"doctor-lockdown", lockdown_boot, {
        "  rights: effective uid 0 (root), CAP_SYS_RAWIO present",
        "  kernel lockdown: integrity",
        "  port instructions: refused by kernel lockdown (integrity) (ioperm: EPERM)",
        "  kernel driver k40x: not loaded; under kernel lockdown (integrity) the kernel loads only "
        "signed modules",
        "  /dev/port: refused by kernel lockdown (integrity) (EPERM)",
        "  fix: only a module signed with a key this machine trusts loads: let DKMS sign it with the "
        "machine owner key and enroll that key (see \"Secure Boot\" in the README), then load it: "
        "sudo modprobe k40x",
        "exit 1"}, {}},
    Doctor{"doctor-lockdown-refused", lockdown_boot, {
        "  kernel driver k40x: not loaded; under kernel lockdown (integrity) the kernel loads only "
        "signed modules",
        "  the kernel log on the driver, latest last:",
        "    Lockdown: insmod: unsigned module loading is restricted; see man kernel_lockdown.7",
        "exit 1"}, {}}),
    NameOfScenario());

// A panel started on the real ports, activated at its default base 0x2C0
// and left to poll once, every row at its initial text in range 0..5 V.
struct Panel {
    const char* scenario;
    std::vector<std::string> lines;
    std::vector<PortAccess> output_word_and_inputs;
    size_t channels;
};

// The tick's writes for rows 0..channels-1 at their initial texts
// 0.0, 1.0, 2.0, 3.0, 3.5, 4.0, 4.5, 5.0 V: codes 0, 819, 1638, 2457, 2866,
// 3276, 3685, 4095.
std::vector<PortAccess> initial_rows(size_t channels) {
    static const std::vector<PortAccess> rows = {
        W(0x2C0, 0x00), W(0x2C1, 0x00), W(0x2C2, 0x03), W(0x2C3, 0x33),
        W(0x2C4, 0x06), W(0x2C5, 0x66), W(0x2C6, 0x09), W(0x2C7, 0x99),
        W(0x2C8, 0x0B), W(0x2C9, 0x32), W(0x2CA, 0x0C), W(0x2CB, 0xCC),
        W(0x2CC, 0x0E), W(0x2CD, 0x65), W(0x2CE, 0x0F), W(0x2CF, 0xFF)};
    return {rows.begin(), rows.begin() + static_cast<std::ptrdiff_t>(2 * channels)};
}

class PanelOnTheMachine : public testing::TestWithParam<Panel> {};

TEST_P(PanelOnTheMachine, WritesTheOutputWordThenPollsOnce) {
    if (!MACHINE_HAS_PANELS) GTEST_SKIP() << "left out: this build has no windows (no Qt for its processor)";
    const Boot& b = normal_boot();
    EXPECT_TRUE(contains_in_order(b.output.lines.at(GetParam().scenario), GetParam().lines));
    std::vector<PortAccess> expected = GetParam().output_word_and_inputs;
    const std::vector<PortAccess> rows = initial_rows(GetParam().channels);
    expected.insert(expected.end(), rows.begin(), rows.end());
    EXPECT_EQ(b.ports.at(GetParam().scenario), expected);
}

INSTANTIATE_TEST_SUITE_P(Machine, PanelOnTheMachine, testing::Values(
    Panel{"panel-K408",
          {"Button1 enabled", "caption Stop", "lamps 0xC35A",
           "eDAFloat0 0.0 lime", "eDAFloat7 5.0 lime", "caption Active", "exit 0"},
          {W(0x2D0, 0x00), W(0x2D1, 0x00), R(0x2D1, kIn2D1), R(0x2D0, kIn2D0)}, 8},
    Panel{"panel-K406",
          {"Button1 enabled", "caption Stop", "lamps 0xA53C",
           "eDAFloat0 0.0 lime", "eDAFloat5 4.0 lime", "caption Active", "exit 0"},
          {W(0x2CD, 0x00), W(0x2CC, 0x00), R(0x2CE, kIn2CE), R(0x2CF, kIn2CF)}, 6},
    // A member of the driver's group, without any capability.
    Panel{"member-panel-K408",
          {"Button1 enabled", "caption Stop", "lamps 0xC35A",
           "eDAFloat0 0.0 lime", "eDAFloat7 5.0 lime", "caption Active", "exit 0"},
          {W(0x2D0, 0x00), W(0x2D1, 0x00), R(0x2D1, kIn2D1), R(0x2D0, kIn2D0)}, 8}),
    NameOfScenario());

// The kernel driver. Loading it claims both windows, gives the device
// files the group and mode of the udev rule, and writes nothing to a card.
TEST(KernelDriver, LoadsBothCardsWithoutTouchingThem) {
    const Boot& b = normal_boot();
    EXPECT_EQ(b.output.lines.at("driver-load"), (std::vector<std::string>{
        "/dev/k40x-2c0 crw-rw---- k40x", "/dev/k40x-300 crw-rw---- k40x",
        "02c0-02d1 : k40x", "0300-030f : k40x", "exit 0"}));
    EXPECT_EQ(b.ports.at("driver-load"), std::vector<PortAccess>{});
}

TEST(KernelDriver, DescribesEachCard) {
    const Boot& b = normal_boot();
    EXPECT_EQ(b.output.lines.at("driver-info-K408"),
              (std::vector<std::string>{"K408 at 0x2C0, 18 ports", "exit 0"}));
    EXPECT_EQ(b.output.lines.at("driver-info-K406"),
              (std::vector<std::string>{"K406 at 0x300, 16 ports", "exit 0"}));
}

// Every malformed request is refused before its first access: the only
// accesses of the scenario are those of the valid list at its end.
struct BadRequests {
    const char* scenario;
    std::vector<PortAccess> valid_list;
    std::string valid_line;
};

class KernelDriverRefuses : public testing::TestWithParam<BadRequests> {};

TEST_P(KernelDriverRefuses, BadRequestsBeforeAnyAccess) {
    const Boot& b = normal_boot();
    EXPECT_EQ(b.output.lines.at(GetParam().scenario), (std::vector<std::string>{
        "offset at the window's end = -1 EINVAL",
        "offset 0xFF = -1 EINVAL",
        "empty list = -1 EINVAL",
        "overlong list = -1 EINVAL",
        "count 0xFFFFFFFF = -1 EINVAL",
        "unknown kind = -1 EINVAL",
        "reserved access field set = -1 EINVAL",
        "reserved list field set = -1 EINVAL",
        "list valid but for its last entry = -1 EINVAL",
        "unknown request = -1 ENOTTY",
        "transfer request of another size = -1 ENOTTY",
        "NULL list = -1 EFAULT",
        "unmapped list = -1 EFAULT",
        "list running into an unmapped page = -1 EFAULT",
        "read-only list = -1 EFAULT",
        "info into NULL = -1 EFAULT",
        "info into a read-only page = -1 EFAULT",
        GetParam().valid_line, "exit 0"}));
    EXPECT_EQ(b.ports.at(GetParam().scenario), GetParam().valid_list);
}

INSTANTIATE_TEST_SUITE_P(Machine, KernelDriverRefuses, testing::Values(
    BadRequests{"driver-bad-K408",
                {W(0x2C2, 0x04), W(0x2C3, 0x56), R(0x2D0, kIn2D0), R(0x2D1, kIn2D1)},
                "valid list = 0: reads 0x5A 0xC3"},
    BadRequests{"driver-bad-K406",
                {W(0x302, 0x04), W(0x303, 0x56), R(0x30E, kIn30E), R(0x30F, kIn30F)},
                "valid list = 0: reads 0x96 0x69"}),
    NameOfScenario());

// The udev rule's group decides who opens a device file.
TEST(KernelDriver, GroupMembersUseTheCardOthersAreRefused) {
    const Boot& b = normal_boot();
    EXPECT_EQ(b.output.lines.at("driver-member"),
              (std::vector<std::string>{"transfer = 0 R:E=96 R:F=69", "exit 0"}));
    EXPECT_EQ(b.ports.at("driver-member"),
              (std::vector<PortAccess>{W(0x304, 0x12), R(0x30E, kIn30E), R(0x30F, kIn30F)}));
    EXPECT_EQ(b.output.lines.at("driver-outsider"),
              (std::vector<std::string>{"open /dev/k40x-300 = -1 EACCES", "exit 1"}));
    EXPECT_EQ(b.ports.at("driver-outsider"), std::vector<PortAccess>{});
}

// An open device file holds the module (twice: through the card's cdev and
// its file operations): unloading it then would leave the holder's next
// call running freed code.
TEST(KernelDriver, UnloadIsRefusedWhileADeviceFileIsHeld) {
    const Boot& b = normal_boot();
    EXPECT_EQ(b.output.lines.at("driver-unload"), (std::vector<std::string>{
        "held: module reference count 2",
        "unload while held = -1 EAGAIN",
        "holder's transfer = 0: reads 0x5A 0xC3",
        "unload after close = 0",
        "/dev/k40x-2c0 gone",
        "exit 0"}));
    EXPECT_EQ(b.ports.at("driver-unload"), (std::vector<PortAccess>{R(0x2D0, kIn2D0), R(0x2D1, kIn2D1)}));
}

// A window overlapping one already claimed is refused and logged, naming
// both windows; the first card loads and works; nothing is written.
TEST(KernelDriver, OverlappingWindowsAreRefusedAndTheFirstCardStillWorks) {
    const Boot& b = normal_boot();
    EXPECT_EQ(b.output.lines.at("driver-overlap"), (std::vector<std::string>{
        "/dev/k40x-2c0 crw-rw---- k40x", "02c0-02d1 : k40x", "exit 0"}));
    EXPECT_EQ(b.ports.at("driver-overlap"), std::vector<PortAccess>{});
    EXPECT_EQ(b.output.lines.at("driver-overlap-log"), (std::vector<std::string>{
        "k40x: card 1: ports 0x2c8-0x2d7 overlap card 0's window 0x2c0-0x2d1: card 1 refused",
        "k40x k40x.2: ports 0x3f0-0x3ff are already claimed by another driver (see /proc/ioports): "
        "card 2 refused"}));
    EXPECT_EQ(b.output.lines.at("driver-overlap-first"),
              (std::vector<std::string>{"transfer = 0 R:11=C3", "exit 0"}));
    EXPECT_EQ(b.ports.at("driver-overlap-first"),
              (std::vector<PortAccess>{W(0x2C0, 0x07), W(0x2C1, 0xFF), R(0x2D1, kIn2D1)}));
}

// The device files are a class of the driver's own, under a major of its
// own, each under its card's platform device.
TEST(KernelDriver, DeviceFilesAreClassK40xUnderEachCardsDevice) {
    EXPECT_EQ(normal_boot().output.lines.at("driver-class"), (std::vector<std::string>{
        "k40x", "/sys/devices/platform/k40x.0/k40x/k40x-2c0", "/sys/devices/platform/k40x.1/k40x/k40x-300"}));
}

// Each set of bad parameters is refused before any claim, with one line
// in the kernel log, and no device file appears for it, not even for a
// moment; nor for a card refused at its claim. A base outside the add-in
// range loads with the override alone.
TEST(KernelDriver, BadParametersAreRefusedWithOneLineAndNoDeviceFile) {
    const Boot& b = normal_boot();
    EXPECT_EQ(b.output.lines.at("driver-bad-parameters"), (std::vector<std::string>{
        "[base=0x90 family=K408] = -1 ENODEV",
        "k40x: card 0: ports 0x90-0xa1 lie outside the add-in cards' range 0x100-0x3ff (any_base=1 allows it): "
        "card 0 refused",
        "[base=0x3f8 family=K408] = -1 ENODEV",
        "k40x: card 0: ports 0x3f8-0x409 lie outside the add-in cards' range 0x100-0x3ff (any_base=1 allows "
        "it): card 0 refused",
        "[base=0xfff8 family=K408 any_base=1] = -1 ENODEV",
        "k40x: card 0: ports 0xfff8-0x10009 are outside the I/O port space: card 0 refused",
        "[base=0x2c0 family=K408 outputs=0x10000] = -1 ENODEV",
        "k40x: card 0: outputs=65536 is neither a 16-bit word nor -1: card 0 refused",
        "[base=0x2c0 family=K408 range=0..7] = -1 ENODEV",
        "k40x: card 0: range=0..7 names neither one range nor one for each of its 8 channels (0..5, 0..10, "
        "-5..5, -10..10): card 0 refused",
        "[base=0x2c0 family=K408 range=0..5,0..10] = -1 EINVAL",
        "k40x: 0 outputs= and 2 range= entries for 1 cards: give at most one of each per card",
        "[base=0x2c0,0x300 family=K408] = -1 EINVAL",
        "k40x: 2 bases but 1 families: give one family per base",
        "[] = -1 EINVAL",
        "k40x: no card given: this module has no built-in card list, and no base= was given: load with "
        "base=0x2c0 family=K408, for example",
        "[base=0x3f0 family=K406] = -1 ENODEV",
        "k40x k40x.0: ports 0x3f0-0x3ff are already claimed by another driver (see /proc/ioports): card 0 refused",
        "[base=0x400 family=K406 any_base=1] = 0",
        "k40x k40x.0: K406 at ports 0x400-0x40f, /dev/k40x-400",
        "k40x-400",
        "watching",
        "created k40x-400",
        "exit 0"}));
    EXPECT_EQ(b.ports.at("driver-bad-parameters"), std::vector<PortAccess>{});
}

// Built with a card list (tests/machine/fixtures/k40x_builtin.h), the
// module serves it without parameters, with its ranges and known words;
// base= and family= take the list's place.
TEST(KernelDriver, TheBuiltInCardListServesWithoutParameters) {
    const Boot& b = normal_boot();
    EXPECT_EQ(b.output.lines.at("driver-builtin"), (std::vector<std::string>{
        "k40x-2c0", "k40x-300", "exit 0", "0..10", "exit 0", "k40x-300", "exit 0"}));
    // DO0 set on the K406, which holds 0x1234 by the list: 0x1235.
    EXPECT_EQ(b.ports.at("driver-builtin"), (std::vector<PortAccess>{W(0x30D, 0x35), W(0x30C, 0x12)}));
}

TEST(KernelDriver, NoKernelWarningAfterAllTheRequests) {
    EXPECT_EQ(normal_boot().output.lines.at("driver-kernel-log"),
              std::vector<std::string>{"kernel warnings: 0"});
}

// Under lockdown only signed modules load; this one is not signed.
TEST(KernelDriver, LockdownRefusesTheUnsignedModule) {
    const Boot& b = lockdown_boot();
    const std::vector<std::string>& lines = b.output.lines.at("driver-lockdown");
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines.front().find("Operation not permitted"), std::string::npos) << lines.front();
    EXPECT_EQ(lines.back(), "exit 1");
    EXPECT_TRUE(contains_in_order(b.output.lines.at("driver-lockdown-log"),
        {"Lockdown: insmod: unsigned module loading is restricted; see man kernel_lockdown.7"}));
    EXPECT_EQ(b.ports.at("driver-lockdown"), std::vector<PortAccess>{});
}

// The ports the machine itself uses while a scenario runs: the serial
// ports the scenario's output and the console go through.
bool system_port(uint16_t port) {
    return (port >= 0x2F8 && port <= 0x2FF) || (port >= 0x3F8 && port <= 0x3FF);
}

TEST(KernelDriverUser, EveryEntryPointOnBothCardsMakesThePublishedSequence) {
    const Boot& b = normal_boot();
    EXPECT_EQ(b.output.lines.at("member"), lines_printed(true, calls_on_both_cards()));
    EXPECT_TRUE(made_the_accesses_of_all_calls(b.ports.at("member"), calls_on_both_cards()));
}

TEST(KernelDriverUser, NoPortOutsideTheTwoWindows) {
    const PortRecord every_port = read_port_record(MACHINE_BOOT_DIR "/trace.log",
                                                   [](uint16_t port) { return !system_port(port); });
    std::vector<std::string> scenarios = {"member", "member-beside", "member-k40x"};
    if (MACHINE_HAS_PANELS) scenarios.push_back("member-panel-K408");
    for (const std::string& scenario : scenarios)
        for (const PortAccess& a : every_port.at(scenario))
            EXPECT_TRUE((a.port >= 0x2C0 && a.port <= 0x2D1) || (a.port >= 0x300 && a.port <= 0x30F))
                << scenario << ": " << testing::PrintToString(a);
}

// Where no card is, a call goes nowhere and reads give 0xFF; a call whose
// registers lie half in a window reaches the bus with that half only.
TEST(KernelDriverUser, NothingReachesTheBusBesideTheCards) {
    const Boot& b = normal_boot();
    EXPECT_EQ(b.output.lines.at("member-beside"), (std::vector<std::string>{
        "K406_DriverInit() = 0",
        "K406_DaHex(0x200, 0, 0x0ABC) = 0",
        "K406_DO(0x200, 0xBEEF)",
        "K406_DI(0x200) = 0xFFFF",
        "K408_DaHex(0x200, 7, 0x0FFF) = 0",
        "dual_K408_DI(0x200) = 0xFFFF",
        "K408_DA(0x200, 1, 0x0456)",
        "legacy_K408_DI(0x200) = 0xFFFF",
        "K406_DaHex(0xFFFF, 0, 0x0ABC) = 0",
        "K406_DaHex(0x2D1, 0, 0x0ABC) = 0",
        "K406_DI(0x2C3) = 0xC3FF",
        "K406_DaHex(0x2BF, 0, 0x0123) = 0",
        "exit 0"}));
    EXPECT_EQ(b.ports.at("member-beside"),
              (std::vector<PortAccess>{W(0x2D1, 0x0A), R(0x2D1, kIn2D1), W(0x2C0, 0x23)}));
}

TEST(KernelDriverUser, CommandLineToolDrivesTheCard) {
    const Boot& b = normal_boot();
    EXPECT_EQ(b.output.lines.at("member-k40x"), (std::vector<std::string>{
        "K408 0x2C0 channel 3: code 3071 (0xBFF) = 2.4994 V in -5..5 V", "exit 0"}));
    EXPECT_EQ(b.ports.at("member-k40x"), (std::vector<PortAccess>{W(0x2C6, 0x0B), W(0x2C7, 0xFF)}));
}

// Two processes writing channel 3 of the K408 at once, on two processors:
// the driver runs each call's two writes under the card's lock, so no
// other write ever comes between them.
TEST(KernelDriverUser, TwoProcessesNeverSplitACallsPair) {
    const Boot& b = smp_boot();
    EXPECT_EQ(b.output.lines.at("hammer"), (std::vector<std::string>{
        "hammered: 20000 calls in each of 2 processes, 0 failed", "exit 0"}));
    const std::vector<PortAccess>& seen = b.ports.at("hammer");
    ASSERT_EQ(seen.size(), 2u * 2 * 20000);
    const PortAccess first_process[2] = {W(0x2C6, 0x0A), W(0x2C7, 0x55)};
    const PortAccess second_process[2] = {W(0x2C6, 0x05), W(0x2C7, 0xAA)};
    size_t switches = 0;
    int last = -1;
    for (size_t i = 0; i < seen.size(); i += 2) {
        const int whose = seen[i] == first_process[0] && seen[i + 1] == first_process[1]     ? 0
                          : seen[i] == second_process[0] && seen[i + 1] == second_process[1] ? 1
                                                                                             : -1;
        ASSERT_NE(whose, -1) << "a pair split at access " << i << ": "
                             << testing::PrintToString(seen[i]) << ", "
                             << testing::PrintToString(seen[i + 1]);
        switches += last != -1 && whose != last;
        last = whose;
    }
    // Otherwise the processes ran one after the other and proved nothing.
    EXPECT_GE(switches, 2u) << "the two processes' calls never alternated";
}

// The same while a third process keeps signalling the first: a signal
// while it waits for the card neither drops nor splits a call.
TEST(KernelDriverUser, ASignalLosesNoAccess) {
    const Boot& b = smp_boot();
    EXPECT_EQ(b.output.lines.at("hammer-signalled"), (std::vector<std::string>{
        "hammered: 20000 calls in each of 2 processes, the first signalled, 0 failed", "exit 0"}));
    const std::vector<PortAccess>& seen = b.ports.at("hammer-signalled");
    const PortAccess pairs[2][2] = {{W(0x2C6, 0x0A), W(0x2C7, 0x55)}, {W(0x2C6, 0x05), W(0x2C7, 0xAA)}};
    size_t calls[2] = {0, 0};
    for (size_t i = 0; i + 1 < seen.size(); i += 2) {
        const int whose = seen[i] == pairs[0][0] && seen[i + 1] == pairs[0][1]   ? 0
                          : seen[i] == pairs[1][0] && seen[i + 1] == pairs[1][1] ? 1
                                                                                 : -1;
        ASSERT_NE(whose, -1) << "a pair split at access " << i;
        ++calls[whose];
    }
    EXPECT_EQ(seen.size() % 2, 0u);
    EXPECT_EQ(calls[0], 20000u) << "the signalled process lost calls";
    EXPECT_EQ(calls[1], 20000u);
}

}  // namespace
}  // namespace machine
