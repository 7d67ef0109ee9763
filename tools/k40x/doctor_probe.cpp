#include "doctor_probe.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sys/auxv.h>
#include <sys/stat.h>
#include <unistd.h>

#if defined(__x86_64__) || defined(__i386__)
#include <sys/io.h>
#endif

namespace k40x {
namespace {

constexpr int kCapSysRawio = 17;

bool effective_cap_sys_rawio() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("CapEff:", 0) != 0) continue;
        const unsigned long long caps = std::strtoull(line.c_str() + 7, nullptr, 16);
        return (caps >> kCapSysRawio) & 1;
    }
    return false;
}

// The file lists every mode with the active one in brackets.
std::string active_lockdown() {
    std::ifstream file("/sys/kernel/security/lockdown");
    std::string modes;
    if (!std::getline(file, modes)) return "";
    const size_t open = modes.find('[');
    const size_t close = modes.find(']', open);
    if (open == std::string::npos || close == std::string::npos) return "";
    return modes.substr(open + 1, close - open - 1);
}

void probe_sim(Probe& p) {
    const char* raw = std::getenv("PORTIO_SIM");
    const char* seen = secure_getenv("PORTIO_SIM");
    p.sim_ignored = raw && *raw && !seen;
    if (!seen || !*seen) return;
    p.sim_path = seen;
    struct stat st {};
    p.sim_file_exists = stat(seen, &st) == 0 && st.st_size > 0;
    if (!p.sim_file_exists) return;
    portsim::Mapping mapping;
    p.sim_status = portsim::open_file(seen, portsim::Create::No, &mapping);
    portsim::close_file(&mapping);
}

void probe_port_instructions(Probe& p) {
#if defined(__x86_64__) || defined(__i386__)
    p.ioperm_errno = ioperm(0, 65536, 1) == 0 ? 0 : errno;
#else
    p.port_instructions = false;
    p.ioperm_errno = ENOSYS;
#endif
}

void probe_devport(Probe& p) {
    struct stat st {};
    p.devport_exists = stat("/dev/port", &st) == 0;
    if (!p.devport_exists) {
        p.devport_errno = ENOENT;
        return;
    }
    const int fd = open("/dev/port", O_RDWR | O_CLOEXEC);
    p.devport_errno = fd >= 0 ? 0 : errno;
    if (fd >= 0) close(fd);
}

}  // namespace

Probe probe_system() {
    Probe p;
    probe_sim(p);
    p.euid = geteuid();
    p.cap_sys_rawio = effective_cap_sys_rawio();
    p.lockdown = active_lockdown();
    probe_port_instructions(p);
    probe_devport(p);
    return p;
}

}  // namespace k40x
