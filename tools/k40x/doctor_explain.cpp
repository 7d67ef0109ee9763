#include "doctor_explain.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "simfile.h"

namespace k40x {
namespace {

bool lockdown_active(const Probe& p) { return !p.lockdown.empty() && p.lockdown != "none"; }

std::string errno_name(int e) {
    switch (e) {
        case ENOSYS: return "ENOSYS";
        case EPERM: return "EPERM";
        case EACCES: return "EACCES";
        case EINVAL: return "EINVAL";
        case ENOENT: return "ENOENT";
        default: return std::strerror(e);
    }
}

std::string instructions_finding(const Probe& p) {
    if (!p.port_instructions) return "this processor has no port instructions";
    if (p.ioperm_errno == 0) return "allowed (ioperm granted)";
    const std::string call = " (ioperm: " + errno_name(p.ioperm_errno) + ")";
    if (p.ioperm_errno == ENOSYS) return "refused: this kernel has no port-permission support" + call;
    if (p.ioperm_errno == EPERM) {
        if (lockdown_active(p)) return "refused by kernel lockdown (" + p.lockdown + ")" + call;
        if (!p.cap_sys_rawio && p.euid != 0)
            return "refused: not root and no CAP_SYS_RAWIO" + call;
        if (!p.cap_sys_rawio)
            return "refused: running as root, but without CAP_SYS_RAWIO" + call;
    }
    return "refused" + call;
}

std::string devport_finding(const Probe& p) {
    if (!p.devport_exists) return "does not exist on this machine";
    if (p.devport_errno == 0) return "opens read-write";
    if (p.devport_errno == EACCES) return "exists, but this user may not open it (EACCES)";
    if (p.devport_errno == EPERM) {
        if (lockdown_active(p)) return "refused by kernel lockdown (" + p.lockdown + ") (EPERM)";
        return "exists, but opening it needs CAP_SYS_RAWIO (EPERM)";
    }
    return "cannot be opened read-write (" + errno_name(p.devport_errno) + ")";
}

std::string hex(unsigned value, bool upper = true) {
    char text[16];
    std::snprintf(text, sizeof text, upper ? "0x%X" : "0x%x", value);
    return text;
}

std::string octal(unsigned mode) {
    char text[16];
    std::snprintf(text, sizeof text, "%04o", mode);
    return text;
}

std::string card_finding(const DriverProbe& d, const DriverCard& c) {
    if (c.open_errno == 0) {
        if (!c.info_known) return "this user may open it, but the driver does not describe the card";
        const std::string family =
            c.family == 406 || c.family == 408 ? "K" + std::to_string(c.family)
                                               : "family " + std::to_string(c.family);
        return family + ", ports " + hex(c.base) + "-" + hex(c.base + c.window - 1) +
               ": this user may open it";
    }
    const std::string file = "group " + c.file_group + ", mode " + octal(c.file_mode);
    if (c.open_errno == EACCES && !d.in_group_now)
        return "this user may not open it (EACCES): it belongs to " + file +
               ", and this process is not in group " + kDriverGroup;
    if (c.open_errno == EACCES)
        return "this user may not open it (EACCES), though this process is in group " +
               std::string(kDriverGroup) + ": the file has " + file;
    return "cannot be opened read-write (" + errno_name(c.open_errno) + ")";
}

// Where the same card appears as a GPIO chip and an IIO device.
std::string standard_devices(const DriverCard& c) {
    std::string text;
    if (!c.gpio_chip.empty()) {
        text = "GPIO chip " + c.gpio_chip +
               (c.gpio_errno == 0 ? " (this user may open it)"
                                  : " (this user may not open it: " + errno_name(c.gpio_errno) + ")");
    }
    if (!c.iio_device.empty())
        text += (text.empty() ? "" : "; ") + std::string("IIO device ") + c.iio_device +
                " (/sys/bus/iio/devices/" + c.iio_device + ")";
    return text;
}

bool serves(const DriverProbe& d, unsigned base) {
    for (const DriverCard& c : d.cards)
        if (c.base == base) return true;
    return false;
}

std::string driver_state(const Probe& p) {
    const DriverProbe& d = p.driver;
    if (!d.loaded) {
        std::string state = "not loaded";
        if (lockdown_active(p))
            state += "; under kernel lockdown (" + p.lockdown + ") the kernel loads only signed modules";
        else if (!d.installed)
            state += ", and not installed for this kernel (" + d.kernel_release + ")";
        return state;
    }
    if (d.cards.empty()) return "loaded, but it serves no card";
    return "loaded, serving " + std::to_string(d.cards.size()) +
           (d.cards.size() == 1 ? " card" : " cards");
}

// What keeps the driver from being this process's way to the card, for the
// no-access summary.
std::string driver_obstacle(const Probe& p) {
    const DriverProbe& d = p.driver;
    if (!d.loaded) return "the k40x driver is not loaded";
    if (d.cards.empty()) return "the k40x driver serves no card";
    return "this user may open none of the k40x driver's device files";
}

// The kernel's latest refusal of the module is the one with `text`.
bool refused_for(const Probe& p, const char* text) {
    for (auto line = p.driver.log.rbegin(); line != p.driver.log.rend(); ++line)
        if (line->find("is rejected") != std::string::npos || line->find("is restricted") != std::string::npos)
            return line->find(text) != std::string::npos;
    return false;
}

// After a change to the cards file: rebuild (DKMS signs it again), reload.
std::string rebuild_line(const Probe& p) {
    const std::string module = "k40x/" + (p.builtin.dkms_version.empty() ? std::string("VERSION")
                                                                            : p.builtin.dkms_version);
    return "sudo dkms build --force " + module + " && sudo dkms install --force " + module +
           " && sudo modprobe -r k40x && sudo modprobe k40x";
}

// Under lockdown the cards come built into the module, so the line names none.
std::string modprobe_line(const Probe& p, const NamedCard* card) {
    if (lockdown_active(p)) return "sudo modprobe k40x";
    if (!card) return "sudo modprobe k40x base=0x2c0 family=K408 (your cards' bases and families)";
    return "sudo modprobe k40x base=" + hex(card->base, false) + " family=" + card->family;
}

// What to do so the driver becomes the way to the card.
std::vector<std::string> driver_fixes(const Probe& p, const NamedCard* card) {
    const DriverProbe& d = p.driver;
    std::vector<std::string> fixes;
    const BuiltinProbe& b = p.builtin;
    if (!d.loaded && lockdown_active(p) && refused_for(p, "unsafe module parameters")) {
        fixes.push_back("kernel lockdown (" + p.lockdown + ") refuses base= and family= (\"Lockdown: ... "
                        "unsafe module parameters is restricted\"): remove them from the command line and "
                        "/etc/modprobe.d, and load the driver with the cards built in: sudo modprobe k40x");
    } else if (!d.loaded && lockdown_active(p) && refused_for(p, "module with unavailable key")) {
        fixes.push_back("key not enrolled: the module is signed with a key this machine does not trust "
                        "(the kernel: \"Key was rejected by service\"): enroll DKMS's key with sudo "
                        "mokutil --import /var/lib/dkms/mok.pub, reboot and confirm it (see \"Secure "
                        "Boot\" in the README), then load it: sudo modprobe k40x");
    } else if (!d.loaded && lockdown_active(p)) {
        fixes.push_back("only a module signed with a key this machine trusts loads: let DKMS sign it "
                        "with the machine owner key and enroll that key (see \"Secure Boot\" in the "
                        "README), then load it: " + modprobe_line(p, card));
    } else if (!d.loaded && !d.installed) {
        fixes.push_back("install the k40x-dkms package, which builds the driver for this kernel, then "
                        "load it: " + modprobe_line(p, card));
    } else if (!d.loaded) {
        fixes.push_back("load the driver: " + modprobe_line(p, card));
    } else if (card && !serves(d, card->base)) {
        fixes.push_back("the driver serves no card at " + hex(card->base) +
                        ": name it when loading the driver (all its cards in one line): "
                        "sudo modprobe -r k40x; " + modprobe_line(p, card));
    } else if (d.cards.empty()) {
        fixes.push_back("name the cards when loading the driver: sudo modprobe -r k40x; " +
                        modprobe_line(p, card));
    }
    // The module holds the cards it was built with, which only a rebuild changes.
    if (lockdown_active(p) && b.module_found && b.module_cards.empty())
        fixes.push_back("locked down, module has no built-in cards: write them in /etc/k40x/cards.toml, "
                        "then rebuild with: " + rebuild_line(p));
    else if (b.module_found && !b.module_cards.empty() && b.file_error.empty() &&
             b.module_cards != b.file_cards)
        fixes.push_back("built-in list differs from the cards file /etc/k40x/cards.toml: rebuild with: " +
                        rebuild_line(p));
    bool refused = false;
    for (const DriverCard& c : d.cards) refused = refused || c.open_errno == EACCES;
    if (!refused) return fixes;
    if (!d.in_group_now && !d.group_exists)
        fixes.push_back("group " + std::string(kDriverGroup) +
                        " does not exist: install the k40x-dkms package, which creates it "
                        "and gives it the device files");
    else if (!d.in_group_now && d.in_group_database)
        fixes.push_back("this user is in group " + std::string(kDriverGroup) +
                        ", but this login began before that: log in again");
    else if (!d.in_group_now)
        fixes.push_back("add this user to group " + std::string(kDriverGroup) +
                        ": sudo adduser $USER " + kDriverGroup + ", then log in again");
    else
        fixes.push_back("the device files should belong to group " + std::string(kDriverGroup) +
                        " with mode 0660, as the k40x-dkms package's udev rule sets: "
                        "sudo udevadm trigger");
    return fixes;
}

std::string sim_finding(const Probe& p) {
    if (p.sim_ignored)
        return "PORTIO_SIM is set but ignored: this program runs with elevated rights "
               "(secure execution), so it uses the real ports";
    if (p.sim_path.empty()) return "not in use (PORTIO_SIM is not set)";
    if (!p.sim_file_exists && !p.sim_folder_exists)
        return "PORTIO_SIM names " + p.sim_path + ", which cannot be created: its folder does not exist";
    if (!p.sim_file_exists)
        return "PORTIO_SIM names " + p.sim_path +
               "; it does not exist yet and is created on the first port access";
    if (p.sim_status == portsim::OpenStatus::Ok)
        return "in use: PORTIO_SIM names " + p.sim_path +
               ", a simulated port space; every port access of this process goes there";
    return "PORTIO_SIM names " + p.sim_path +
           ", which cannot be used: " + portsim::describe(p.sim_status);
}

}  // namespace

Explanation explain(const Probe& p, const NamedCard* card) {
    Explanation e;
    const bool sim_set = !p.sim_path.empty();
    e.lines.push_back("Simulated card: " + sim_finding(p) + ".");
    e.lines.push_back(sim_set ? "Real ports (used only when PORTIO_SIM is not set):" : "Real ports:");
    e.lines.push_back("  rights: effective uid " + std::to_string(p.euid) +
                      (p.euid == 0 ? " (root)" : " (not root)") +
                      ", CAP_SYS_RAWIO " + (p.cap_sys_rawio ? "present" : "absent"));
    e.lines.push_back("  kernel lockdown: " +
                      (p.lockdown.empty() ? std::string("not in this kernel") : p.lockdown));
    const std::string instructions = instructions_finding(p);
    const std::string devport = devport_finding(p);
    e.lines.push_back("  port instructions: " + instructions);
    e.lines.push_back("  kernel driver k40x: " + driver_state(p));
    if (p.builtin.module_found)
        e.lines.push_back("    built-in cards: " + (p.builtin.module_cards.empty()
                                                         ? std::string("none (the module takes base=)")
                                                         : p.builtin.module_cards));
    if (p.builtin.module_found && !p.builtin.file_error.empty())
        e.lines.push_back("    /etc/k40x/cards.toml cannot be built in: " + p.builtin.file_error);
    bool driver_opens = false;
    for (const DriverCard& c : p.driver.cards) {
        e.lines.push_back("    " + c.path + ": " + card_finding(p.driver, c));
        if (!c.gpio_chip.empty() || !c.iio_device.empty())
            e.lines.push_back("      " + standard_devices(c));
        driver_opens = driver_opens || c.open_errno == 0;
    }
    e.lines.push_back("  /dev/port: " + devport);

    std::string real;
    PortWay real_way = PortWay::None;
    if (p.ioperm_errno == 0 && p.port_instructions) {
        real_way = PortWay::Instructions;
        real = "through the port instructions";
    } else if (driver_opens) {
        real_way = PortWay::Driver;
        real = "through the k40x kernel driver (only the ports of its cards)";
    } else if (p.devport_exists && p.devport_errno == 0) {
        real_way = PortWay::DevPort;
        real = "through /dev/port (one system call per access)";
    } else {
        real = "port instructions " + instructions + "; " + driver_obstacle(p) + "; /dev/port " +
               devport;
    }
    e.lines.push_back(real_way == PortWay::None ? "  => no way to the real ports: " + real
                                                : "  => real ports reachable " + real);
    // The driver is the way for a user without privileges; the port
    // instructions already reach every card; a simulated card needs none.
    const bool sim_usable = sim_set && p.sim_folder_exists &&
                            (!p.sim_file_exists || p.sim_status == portsim::OpenStatus::Ok);
    if (sim_usable)
        e.lines.push_back("  fix: none needed while PORTIO_SIM names a usable simulated card");
    else if (real_way != PortWay::Instructions)
        for (const std::string& fix : driver_fixes(p, card)) e.lines.push_back("  fix: " + fix);
    // Why the kernel refused the module, or one of its cards, in its own words.
    if (!p.driver.loaded || (card && !serves(p.driver, card->base))) {
        if (!p.driver.log.empty()) e.lines.push_back("  the kernel log on the driver, latest last:");
        for (const std::string& line : p.driver.log) e.lines.push_back("    " + line);
        if (!p.driver.log_readable)
            e.lines.push_back("  the kernel log, which may say why, is for root only: "
                              "sudo dmesg | grep -e k40x -e 'module loading'");
    }

    if (sim_usable) {
        e.way = PortWay::Simulated;
        e.way_text = "through the simulated card in " + p.sim_path;
    } else if (sim_set && !p.sim_file_exists) {
        e.way = PortWay::None;
        e.way_text = "PORTIO_SIM names " + p.sim_path + ", which cannot be created: its folder does not exist";
    } else if (sim_set) {
        e.way = PortWay::None;
        e.way_text = "PORTIO_SIM names " + p.sim_path + ", which cannot be used: " +
                     portsim::describe(p.sim_status);
    } else {
        e.way = real_way;
        e.way_text = real;
    }
    return e;
}

}  // namespace k40x
