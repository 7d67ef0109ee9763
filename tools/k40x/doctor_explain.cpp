#include "doctor_explain.h"

#include <cerrno>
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

std::string sim_finding(const Probe& p) {
    if (p.sim_ignored)
        return "PORTIO_SIM is set but ignored: this program runs with elevated rights "
               "(secure execution), so it uses the real ports";
    if (p.sim_path.empty()) return "not in use (PORTIO_SIM is not set)";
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

Explanation explain(const Probe& p) {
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
    e.lines.push_back("  /dev/port: " + devport);

    std::string real;
    PortWay real_way = PortWay::None;
    if (p.ioperm_errno == 0 && p.port_instructions) {
        real_way = PortWay::Instructions;
        real = "through the port instructions";
    } else if (p.devport_exists && p.devport_errno == 0) {
        real_way = PortWay::DevPort;
        real = "through /dev/port (one system call per access)";
    } else {
        real = "port instructions " + instructions + "; /dev/port " + devport;
    }
    e.lines.push_back(real_way == PortWay::None ? "  => no way to the real ports: " + real
                                                : "  => real ports reachable " + real);

    if (sim_set && (!p.sim_file_exists || p.sim_status == portsim::OpenStatus::Ok)) {
        e.way = PortWay::Simulated;
        e.way_text = "through the simulated card in " + p.sim_path;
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
