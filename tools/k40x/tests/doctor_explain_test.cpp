#include <gtest/gtest.h>

#include <cerrno>

#include "doctor_explain.h"

namespace k40x {
namespace {

std::string all_lines(const Explanation& e) {
    std::string text;
    for (const std::string& line : e.lines) text += line + "\n";
    return text;
}

Probe no_way_out() {
    Probe p;
    p.euid = 1000;
    p.ioperm_errno = EPERM;
    p.devport_exists = true;
    p.devport_errno = EACCES;
    return p;
}

// Each situation a user can be in, and the words that must name it.
TEST(DoctorExplain, NamesTheReason) {
    const struct {
        const char* situation;
        void (*set)(Probe&);
        PortWay way;
        const char* words;
    } cases[] = {
        {"plain user", [](Probe&) {}, PortWay::None, "not root and no CAP_SYS_RAWIO"},
        {"root without the capability", [](Probe& p) { p.euid = 0; }, PortWay::None,
         "running as root, but without CAP_SYS_RAWIO"},
        {"lockdown", [](Probe& p) { p.euid = 0; p.cap_sys_rawio = true; p.lockdown = "integrity"; p.devport_errno = EPERM; },
         PortWay::None, "refused by kernel lockdown (integrity)"},
        {"no ioperm in kernel", [](Probe& p) { p.ioperm_errno = ENOSYS; p.devport_exists = false; p.devport_errno = ENOENT; },
         PortWay::None, "this kernel has no port-permission support (ioperm: ENOSYS)"},
        {"no /dev/port", [](Probe& p) { p.devport_exists = false; p.devport_errno = ENOENT; },
         PortWay::None, "/dev/port: does not exist on this machine"},
        {"port instructions", [](Probe& p) { p.ioperm_errno = 0; p.cap_sys_rawio = true; },
         PortWay::Instructions, "real ports reachable through the port instructions"},
        {"/dev/port only", [](Probe& p) { p.ioperm_errno = ENOSYS; p.devport_errno = 0; },
         PortWay::DevPort, "real ports reachable through /dev/port"},
        {"simulated", [](Probe& p) { p.sim_path = "/tmp/s"; p.sim_file_exists = true; },
         PortWay::Simulated, "in use: PORTIO_SIM names /tmp/s"},
        {"simulated, created on first use", [](Probe& p) { p.sim_path = "/tmp/s"; },
         PortWay::Simulated, "it does not exist yet"},
        {"foreign simulated file",
         [](Probe& p) { p.sim_path = "/tmp/s"; p.sim_file_exists = true; p.sim_status = portsim::OpenStatus::NotSimFile; },
         PortWay::None, "not a simulated port space"},
        {"secure execution",
         [](Probe& p) { p.sim_ignored = true; }, PortWay::None, "PORTIO_SIM is set but ignored"},
    };
    for (const auto& c : cases) {
        Probe p = no_way_out();
        c.set(p);
        const Explanation e = explain(p);
        EXPECT_EQ(e.way, c.way) << c.situation;
        EXPECT_NE(all_lines(e).find(c.words), std::string::npos)
            << c.situation << ":\n" << all_lines(e);
    }
}

TEST(DoctorExplain, NoAccessTextGivesBothRealReasons) {
    Probe p = no_way_out();
    p.ioperm_errno = ENOSYS;
    p.devport_exists = false;
    const Explanation e = explain(p);
    EXPECT_NE(e.way_text.find("no port-permission support"), std::string::npos) << e.way_text;
    EXPECT_NE(e.way_text.find("/dev/port does not exist"), std::string::npos) << e.way_text;
}

// A broken PORTIO_SIM file is the reason even where real ports would work:
// the port layer does not fall back from a named file.
TEST(DoctorExplain, BrokenSimFileIsTheReasonEvenWithRealPorts) {
    Probe p;
    p.sim_path = "/tmp/s";
    p.sim_file_exists = true;
    p.sim_status = portsim::OpenStatus::TooSmall;
    p.ioperm_errno = 0;
    const Explanation e = explain(p);
    EXPECT_EQ(e.way, PortWay::None);
    EXPECT_NE(e.way_text.find("truncated"), std::string::npos) << e.way_text;
}

}  // namespace
}  // namespace k40x
