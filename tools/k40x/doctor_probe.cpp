#include "doctor_probe.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>

#include "kernel_cards.h"
#include "uapi/k40x.h"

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
    if (!p.sim_file_exists) {
        const std::string path = seen;
        const size_t slash = path.rfind('/');
        const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
        p.sim_folder_exists = stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
        return;
    }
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

// DKMS and the kernel's own install run depmod, which lists the module
// here, whatever its directory and compression.
bool module_installed(const std::string& release) {
    std::ifstream dep("/lib/modules/" + release + "/modules.dep");
    std::string line;
    while (std::getline(dep, line)) {
        const std::string file = line.substr(0, line.find(':'));
        const std::string name = file.substr(file.rfind('/') + 1);
        if (name.rfind("k40x.ko", 0) == 0) return true;
    }
    return false;
}

// The entry of a /sys/bus/*/devices directory whose `test` holds, or "".
template <class Test>
std::string find_bus_device(const char* bus_dir, const char* prefix, Test test) {
    std::string found;
    DIR* dir = opendir(bus_dir);
    if (!dir) return found;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.rfind(prefix, 0) == 0 && test(std::string(bus_dir) + "/" + name)) {
            found = name;
            break;
        }
    }
    closedir(dir);
    return found;
}

// The card's GPIO chip sits under the card's device in sysfs, the parent
// of its device file (/sys/class/k40x/k40x-2c0/device, e.g.
// /sys/devices/platform/k40x.0/gpiochipN); its IIO device is named after
// the card.
void probe_standard_devices(DriverCard& card, const std::string& card_name) {
    char* card_device = realpath(("/sys/class/k40x/" + card_name + "/device").c_str(), nullptr);
    const std::string under = card_device ? std::string(card_device) + "/" : "/" + card_name + "/";
    std::free(card_device);
    card.gpio_chip = find_bus_device("/sys/bus/gpio/devices", "gpiochip", [&](const std::string& p) {
        char* real = realpath(p.c_str(), nullptr);
        const bool ours = real && std::string(real).find(under) != std::string::npos;
        std::free(real);
        return ours;
    });
    if (!card.gpio_chip.empty()) {
        card.gpio_chip = "/dev/" + card.gpio_chip;
        const int fd = open(card.gpio_chip.c_str(), O_RDWR | O_CLOEXEC);
        card.gpio_errno = fd >= 0 ? 0 : errno;
        if (fd >= 0) close(fd);
    }
    card.iio_device = find_bus_device("/sys/bus/iio/devices", "iio:device", [&](const std::string& p) {
        std::ifstream name(p + "/name");
        std::string line;
        return std::getline(name, line) && line == card_name;
    });
}

DriverCard probe_card(const std::string& path, unsigned base) {
    DriverCard card;
    card.path = path;
    card.base = base;
    struct stat st {};
    if (stat(path.c_str(), &st) == 0) {
        const group* g = getgrgid(st.st_gid);
        card.file_group = g ? g->gr_name : std::to_string(st.st_gid);
        card.file_mode = st.st_mode & 07777;
    }
    probe_standard_devices(card, path.substr(path.rfind('/') + 1));
    const int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
    card.open_errno = fd >= 0 ? 0 : errno;
    if (fd < 0) return card;
    k40x_info info{};
    if (ioctl(fd, K40X_IOC_INFO, &info) == 0) {
        card.info_known = true;
        card.family = info.family;
        card.window = info.window;
    }
    close(fd);
    return card;
}

bool holds_group(gid_t gid) {
    if (getegid() == gid) return true;
    const int count = getgroups(0, nullptr);
    if (count <= 0) return false;
    std::vector<gid_t> groups(static_cast<size_t>(count));
    const int got = getgroups(count, groups.data());
    return got > 0 && std::find(groups.begin(), groups.begin() + got, gid) != groups.begin() + got;
}

void probe_group(DriverProbe& d) {
    const group* g = getgrnam(kDriverGroup);
    d.group_exists = g != nullptr;
    if (!g) return;
    d.group_gid = g->gr_gid;
    d.in_group_now = holds_group(g->gr_gid);
    const passwd* user = getpwuid(geteuid());
    if (!user) return;
    d.in_group_database = user->pw_gid == g->gr_gid;
    for (char** member = g->gr_mem; member && *member; ++member)
        if (std::string(*member) == user->pw_name) d.in_group_database = true;
}

// Whether a kernel log message is the driver's or the module loader's about
// it (both begin with the module's name), or a refusal of a module: its
// signature, or a hardware parameter under lockdown.
bool about_the_driver(const std::string& message) {
    return message.rfind("k40x: ", 0) == 0 ||
           message.find("module loading is restricted") != std::string::npos ||
           message.find("unsafe module parameters is restricted") != std::string::npos ||
           (message.rfind("Loading of ", 0) == 0 && message.find(" is rejected") != std::string::npos);
}

// /dev/kmsg gives one record per read, "PRIORITY,SEQUENCE,TIME,FLAGS;TEXT",
// and EAGAIN once every record was read.
void probe_kernel_log(DriverProbe& d) {
    const int fd = open("/dev/kmsg", O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    d.log_readable = fd >= 0;
    if (fd < 0) return;
    char record[4096];
    for (;;) {
        const ssize_t n = read(fd, record, sizeof record - 1);
        if (n < 0 && errno == EPIPE) continue;  // overwritten while reading: go on
        if (n <= 0) break;
        const std::string text(record, static_cast<size_t>(n));
        const size_t start = text.find(';');
        if (start == std::string::npos) continue;
        const std::string message = text.substr(start + 1, text.find('\n', start) - start - 1);
        if (!about_the_driver(message)) continue;
        d.log.push_back(message);
        if (d.log.size() > kMaxLogLines) d.log.erase(d.log.begin());
    }
    close(fd);
}

void probe_driver(DriverProbe& d) {
    struct stat st {};
    d.loaded = stat("/sys/module/k40x", &st) == 0;
    utsname uts {};
    if (uname(&uts) == 0) d.kernel_release = uts.release;
    d.installed = module_installed(d.kernel_release);
    if (DIR* dev = opendir("/dev")) {
        while (const dirent* entry = readdir(dev)) {
            uint16_t base;
            if (portio::kernel::parse_card_name(entry->d_name, &base))
                d.cards.push_back(probe_card(std::string("/dev/") + entry->d_name, base));
        }
        closedir(dev);
    }
    std::sort(d.cards.begin(), d.cards.end(),
              [](const DriverCard& a, const DriverCard& b) { return a.base < b.base; });
    probe_group(d);
    probe_kernel_log(d);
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
    probe_driver(p.driver);
    p.builtin = probe_builtin();
    return p;
}

}  // namespace k40x
