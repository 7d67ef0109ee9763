/*
 * Tests explain() alone, with no process or ports: each case builds a Probe by hand, starting from
 * no_way_out() or driver_user(), changes the fields of one situation, and checks the chosen
 * PortWay and the wording of the lines or way_text. Driver cases check that the expected lines
 * appear in order by prefix and that a fix line appears exactly when one is expected; Secure Boot
 * cases check that exactly one fix is given and its full text. The helpers fill DriverCard and
 * Probe fields consistently, so a case states only what differs.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>

#include "doctor_explain.h"

namespace k40x {
namespace {

// Ends every line with a newline, so substring searches can span lines and failure messages show
// the whole text.
std::string all_lines(const Explanation& e) {
    std::string text;
    for (const std::string& line : e.lines) text += line + "\n";
    return text;
}

// Baseline with every real way closed: a non-root uid, ioperm refused with EPERM, and /dev/port
// present but refused with EACCES. Cases that open a way must change these fields themselves;
// fields not set here keep Probe's defaults.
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
    // A sim_path alone selects Simulated, even before the file exists, unless its folder is
    // missing, the file is not a simulated space, or the variable is ignored; each of those gives
    // None.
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
        {"simulated, in a folder that does not exist",
         [](Probe& p) { p.sim_path = "/gone/s"; p.sim_folder_exists = false; },
         PortWay::None, "/gone/s, which cannot be created: its folder does not exist"},
        {"foreign simulated file",
         [](Probe& p) { p.sim_path = "/tmp/s"; p.sim_file_exists = true; p.sim_status = portsim::OpenStatus::NotSimFile; },
         PortWay::None, "not a simulated port space"},
        {"secure execution",
         [](Probe& p) { p.sim_ignored = true; }, PortWay::None, "PORTIO_SIM is set but ignored"},
    };
    // A fresh baseline per case keeps changes from leaking into the next. ioperm_errno 0 with
    // CAP_SYS_RAWIO gives Instructions, while ENOSYS with devport_errno 0 leaves DevPort, even for
    // a non-root uid.
    for (const auto& c : cases) {
        Probe p = no_way_out();
        c.set(p);
        const Explanation e = explain(p);
        EXPECT_EQ(e.way, c.way) << c.situation;
        EXPECT_NE(all_lines(e).find(c.words), std::string::npos)
            << c.situation << ":\n" << all_lines(e);
    }
}

// Builds a card as the driver reports it. Any base other than 0x2C0 gets the 300 path suffix.
// window is the port count, 16 for K406 and 18 for K408, which yields the printed spans
// 0x300-0x30F and 0x2C0-0x2D1. info_known follows a successful open, so EACCES cards print neither
// family nor ports.
DriverCard driver_card(unsigned base, unsigned family, int open_errno) {
    DriverCard c;
    c.path = "/dev/k40x-" + std::string(base == 0x2C0 ? "2c0" : "300");
    c.base = base;
    c.file_group = "k40x";
    c.file_mode = 0660;
    c.open_errno = open_errno;
    c.info_known = open_errno == 0;
    c.family = family;
    c.window = family == 406 ? 16 : 18;
    return c;
}

// A plain user on a machine where the driver serves a K408 at 0x2C0 and a
// K406 at 0x300, as a member of its group.
Probe driver_user() {
    Probe p = no_way_out();
    p.driver.loaded = p.driver.installed = true;
    p.driver.kernel_release = "6.1.0-test-amd64";
    p.driver.cards = {driver_card(0x2C0, 408, 0), driver_card(0x300, 406, 0)};
    p.driver.group_exists = p.driver.in_group_now = p.driver.in_group_database = true;
    return p;
}

// Works on a copy: every card is rebuilt with open_errno EACCES, which also clears info_known, and
// the user is in the group neither in this login nor in the group database.
Probe outside_the_group(Probe p) {
    for (DriverCard& c : p.driver.cards) c = driver_card(c.base, c.family, EACCES);
    p.driver.in_group_now = p.driver.in_group_database = false;
    return p;
}

// The driver's state, each card a user may or may not open, and the fix
// that the situation calls for, in the order doctor prints them.
TEST(DoctorExplain, TheDriverItsCardsAndTheFix) {
    const NamedCard k408{"K408", 0x2C0}, k406{"K406", 0x300};
    const struct {
        const char* situation;
        Probe probe;
        // The card the user asked about, or nullptr. With a card, modprobe advice names its base
        // in lower-case hex and its family; without one, an example line is given with a note to
        // use your cards' bases and families.
        const NamedCard* card;
        PortWay way;
        std::vector<std::string> lines;  // among the lines, in this order
    } cases[] = {
        {"group member", driver_user(), nullptr, PortWay::Driver,
         {"  kernel driver k40x: loaded, serving 2 cards",
          "    /dev/k40x-2c0: K408, ports 0x2C0-0x2D1: this user may open it",
          "    /dev/k40x-300: K406, ports 0x300-0x30F: this user may open it",
          "  => real ports reachable through the k40x kernel driver (only the ports of its cards)"}},
        {"outside the group", outside_the_group(driver_user()), nullptr, PortWay::None,
         {"    /dev/k40x-2c0: this user may not open it (EACCES): it belongs to group k40x, mode "
          "0660, and this process is not in group k40x",
          "  fix: add this user to group k40x: sudo adduser $USER k40x, then log in again"}},
        {"added to the group, same login", [] {
             Probe p = outside_the_group(driver_user());
             // In the group database but not among this process's groups: the login predates the
             // change, so the fix is logging in again, not adding the user.
             p.driver.in_group_database = true;
             return p;
         }(), nullptr, PortWay::None,
         {"  fix: this user is in group k40x, but this login began before that: log in again"}},
        {"no group", [] {
             Probe p = outside_the_group(driver_user());
             p.driver.group_exists = false;
             // Without the group the device files belong to root, and the fix is the package that
             // creates the group.
             p.driver.cards[0].file_group = p.driver.cards[1].file_group = "root";
             return p;
         }(), nullptr, PortWay::None,
         {"  fix: group k40x does not exist: install the k40x-dkms package, which creates it and "
          "gives it the device files"}},
        {"one card of two", [] {
             Probe p = driver_user();
             p.driver.cards[1] = driver_card(0x300, 406, EACCES);
             // Mode 0666 lets the first card open outside the group, so the way stays Driver while
             // the refused second card still gets the group fix.
             p.driver.cards[0].file_mode = 0666;
             p.driver.in_group_now = p.driver.in_group_database = false;
             return p;
         }(), nullptr, PortWay::Driver,
         {"    /dev/k40x-2c0: K408, ports 0x2C0-0x2D1: this user may open it",
          "    /dev/k40x-300: this user may not open it (EACCES)",
          "  fix: add this user to group k40x"}},
        {"not loaded", [] {
             Probe p = no_way_out();
             p.driver.installed = true;
             return p;
         }(), &k408, PortWay::None,
         {"  kernel driver k40x: not loaded",
          "  fix: load the driver: sudo modprobe k40x base=0x2c0 family=K408",
          "  the kernel log, which may say why, is for root only: sudo dmesg"}},
        {"not installed", [] {
             Probe p = no_way_out();
             p.driver.kernel_release = "6.1.0-test-amd64";
             return p;
         }(), nullptr, PortWay::None,
         {"  kernel driver k40x: not loaded, and not installed for this kernel (6.1.0-test-amd64)",
          "  fix: install the k40x-dkms package, which builds the driver for this kernel, then load "
          "it: sudo modprobe k40x base=0x2c0 family=K408 (your cards' bases and families)"}},
        {"lockdown refused the module", [] {
             Probe p = no_way_out();
             p.euid = 0;
             p.cap_sys_rawio = true;
             p.lockdown = "integrity";
             p.driver.installed = true;
             // With a readable kernel log, its driver lines follow the fix, latest last; where the
             // log is not readable, as in the not-loaded case, doctor only points to sudo dmesg.
             p.driver.log_readable = true;
             p.driver.log = {"Lockdown: insmod: unsigned module loading is restricted; see man "
                             "kernel_lockdown.7"};
             return p;
         }(), &k408, PortWay::None,
         {"  kernel driver k40x: not loaded; under kernel lockdown (integrity) the kernel loads "
          "only signed modules",
          "  fix: only a module signed with a key this machine trusts loads: let DKMS sign it with "
          "the machine owner key and enroll that key (see \"Secure Boot\" in the README), then load "
          "it: sudo modprobe k40x",
          "  the kernel log on the driver, latest last:",
          "    Lockdown: insmod: unsigned module loading is restricted; see man kernel_lockdown.7"}},
        {"loaded without that card", [] {
             Probe p = driver_user();
             // Drops the K406 at 0x300; asking for it then gives a reload line naming its base and
             // family, while the way stays Driver for the remaining K408.
             p.driver.cards.pop_back();
             return p;
         }(), &k406, PortWay::Driver,
         {"  fix: the driver serves no card at 0x300: name it when loading the driver (all its "
          "cards in one line): sudo modprobe -r k40x; sudo modprobe k40x base=0x300 family=K406"}},
        {"loaded without cards", [] {
             Probe p = no_way_out();
             p.driver.loaded = true;
             return p;
         }(), nullptr, PortWay::None,
         {"  kernel driver k40x: loaded, but it serves no card",
          "  fix: name the cards when loading the driver: sudo modprobe -r k40x; sudo modprobe k40x"}},
        {"root with port instructions needs no fix", [] {
             // Root with ioperm allowed reaches ports by instructions, so no fix line is expected
             // though the driver is not loaded.
             Probe p = no_way_out();
             p.euid = 0;
             p.ioperm_errno = 0;
             return p;
         }(), &k408, PortWay::Instructions, {"  kernel driver k40x: not loaded"}},
    };
    for (const auto& c : cases) {
        const Explanation e = explain(c.probe, c.card);
        EXPECT_EQ(e.way, c.way) << c.situation;
        // e.lines must hold the expected prefixes as an ordered subsequence: the scan moves on
        // only when the current expected prefix starts a line, so other lines may sit between them
        // but order is enforced. fix_expected then checks the reverse too: a case listing no fix
        // fails if explain() adds one.
        size_t next = 0;
        for (const std::string& line : e.lines)
            if (next < c.lines.size() && line.rfind(c.lines[next], 0) == 0) ++next;
        EXPECT_EQ(next, c.lines.size()) << c.situation << ": no line starting \""
                                        << (next < c.lines.size() ? c.lines[next] : "") << "\" in\n"
                                        << all_lines(e);
        const bool fix_expected = std::any_of(c.lines.begin(), c.lines.end(), [](const std::string& l) {
            return l.rfind("  fix: ", 0) == 0;
        });
        EXPECT_EQ(all_lines(e).find("  fix: ") != std::string::npos, fix_expected)
            << c.situation << ":\n" << all_lines(e);
    }
}

// With ioperm missing and no /dev/port, way_text must name both causes, not just the first found.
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
    // A default Probe, not the baseline: ioperm works, yet the truncated sim file (TooSmall)
    // decides, so the way is None.
    Probe p;
    p.sim_path = "/tmp/s";
    p.sim_file_exists = true;
    p.sim_status = portsim::OpenStatus::TooSmall;
    p.ioperm_errno = 0;
    const Explanation e = explain(p);
    EXPECT_EQ(e.way, PortWay::None);
    EXPECT_NE(e.way_text.find("truncated"), std::string::npos) << e.way_text;
}

// Under lockdown the cards are built into the module: doctor tells apart a
// base= the kernel refused, a key it does not trust, a module without
// cards and a list older than the cards file, by the kernel's latest
// refusal and by what modinfo shows; each fix line whole, never base=.
TEST(DoctorExplain, SecureBootCasesEachGetTheirOwnFix) {
    const std::string rebuild = "sudo dkms build --force k40x/1.4.0 && sudo dkms install --force k40x/1.4.0 && "
                                "sudo modprobe -r k40x && sudo modprobe k40x";
    // Not loaded (a refusal in the log), or loaded and serving its cards.
    auto locked = [](std::vector<std::string> log) {
        Probe p = no_way_out();
        if (log.empty()) p = driver_user();
        p.lockdown = "integrity";
        p.driver.installed = p.driver.log_readable = true;
        p.driver.log = std::move(log);
        p.builtin.module_found = true;
        p.builtin.module_cards = p.builtin.file_cards = "rig=K408@0x2c0 range=0..10 outputs=-1";
        p.builtin.dkms_version = "1.4.0";
        return p;
    };
    // Each log holds the other kind of refusal earlier, so only the newest line may choose between
    // the base= fix and the key fix.
    const struct {
        const char* situation;
        Probe probe;
        std::string fix;
    } cases[] = {
        {"base= refused, after an older key refusal",
         locked({"Loading of module with unavailable key is rejected",
                 "Lockdown: modprobe: unsafe module parameters is restricted; see man kernel_lockdown.7",
                 "k40x: `0x2c0' invalid for parameter `base'"}),
         "kernel lockdown (integrity) refuses base= and family= (\"Lockdown: ... unsafe module parameters is "
         "restricted\"): remove them from the command line and /etc/modprobe.d, and load the driver with the "
         "cards built in: sudo modprobe k40x"},
        {"key not enrolled, after an older base= refusal",
         locked({"Lockdown: modprobe: unsafe module parameters is restricted; see man kernel_lockdown.7",
                 "Loading of module with unavailable key is rejected"}),
         "key not enrolled: the module is signed with a key this machine does not trust (the kernel: \"Key "
         "was rejected by service\"): enroll DKMS's key with sudo mokutil --import /var/lib/dkms/mok.pub, "
         "reboot and confirm it (see \"Secure Boot\" in the README), then load it: sudo modprobe k40x"},
        {"locked down, no built-in cards", [&] {
             Probe p = locked({});
             p.builtin.module_cards = "";
             return p;
         }(),
         "locked down, module has no built-in cards: write them in /etc/k40x/cards.toml, then rebuild with: " +
             rebuild},
        {"built-in list differs", [&] {
             Probe p = locked({});
             p.builtin.file_cards = "rig=K408@0x2c0 range=-5..5 outputs=-1";
             return p;
         }(),
         "built-in list differs from the cards file /etc/k40x/cards.toml: rebuild with: " + rebuild},
    };
    for (const auto& c : cases) {
        const Explanation e = explain(c.probe, nullptr);
        std::vector<std::string> fixes;
        // "  fix: " is seven characters, so substr(7) keeps the fix text; exactly one such line
        // must match.
        for (const std::string& line : e.lines)
            if (line.rfind("  fix: ", 0) == 0) fixes.push_back(line.substr(7));
        EXPECT_EQ(fixes, std::vector<std::string>{c.fix}) << c.situation << ":\n" << all_lines(e);
    }
    // The same list as the file, or a file that cannot be built in: no rebuild.
    Probe same = locked({});
    // Equal module and file lists leave nothing to rebuild, so no fix line at all; with file_error
    // set, a line naming the file says it cannot be built in.
    EXPECT_EQ(all_lines(explain(same)).find("fix:"), std::string::npos) << all_lines(explain(same));
    same.builtin.file_error = "/etc/k40x/cards.toml:3: rig.base: missing";
    same.builtin.file_cards = "none";
    EXPECT_NE(all_lines(explain(same)).find("    /etc/k40x/cards.toml cannot be built in: "), std::string::npos);
}

}  // namespace
}  // namespace k40x
