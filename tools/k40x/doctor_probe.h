// What k40x doctor finds out about this process's way to the ports, probed
// without touching a port, so the explanation can be tested apart.
#ifndef TOOLS_K40X_DOCTOR_PROBE_H
#define TOOLS_K40X_DOCTOR_PROBE_H

#include <string>
#include <vector>

#include "simfile.h"

namespace k40x {

// One device file of the k40x kernel driver, /dev/k40x-<base>.
struct DriverCard {
    std::string path;
    unsigned base = 0;      // from the file's name
    std::string file_group;  // the file's group (its number where it has no name)
    unsigned file_mode = 0;  // its permission bits
    int open_errno = 0;     // 0: this process opened it read-write
    // What the driver says of the card (K40X_IOC_INFO), when it opened.
    bool info_known = false;
    unsigned family = 0;  // 406 or 408
    unsigned window = 0;  // ports claimed from base
    // The same card as the kernel's standard devices: its GPIO chip's
    // device file (/dev/gpiochipN) and its IIO device (iio:deviceN); empty
    // when the kernel shows none.
    std::string gpio_chip;
    int gpio_errno = 0;  // 0: this process opened the chip read-write
    std::string iio_device;
};

// The driver's group, named by the udev rule that the k40x-dkms package ships.
constexpr const char* kDriverGroup = "k40x";

struct DriverProbe {
    bool loaded = false;            // /sys/module/k40x exists
    bool installed = false;         // modules.dep of the running kernel lists k40x
    std::string kernel_release;     // uname -r
    std::vector<DriverCard> cards;  // sorted by base
    bool group_exists = false;      // the user database has group k40x
    unsigned group_gid = 0;
    bool in_group_now = false;       // this process holds that group
    bool in_group_database = false;  // the user database puts this user in it
    // The kernel log's lines about the driver, or about modules refused
    // under lockdown, oldest first (at most kMaxLogLines); the log is
    // readable only by root on most systems.
    bool log_readable = false;
    std::vector<std::string> log;
};

constexpr size_t kMaxLogLines = 4;

// The cards built into the module (k40x-dkms builds them in from the system
// cards file, since a locked-down kernel refuses base=), and what that file
// gives now: both as the one-line summary the generator writes.
struct BuiltinProbe {
    bool module_found = false;   // modinfo found an installed k40x module
    std::string module_cards;    // its builtin_cards field; "" when it has none built in
    std::string file_cards;      // the summary /etc/k40x/cards.toml gives now ("none" without one)
    std::string file_error;      // why that file cannot be used, when it cannot
    std::string dkms_version;    // of /usr/src/k40x-VERSION; "" when DKMS has no source
};

// modinfo -F builtin_cards k40x, the system cards file and the DKMS source.
BuiltinProbe probe_builtin();

struct Probe {
    // PORTIO_SIM as the library reads it (secure_getenv): empty when unset.
    std::string sim_path;
    bool sim_ignored = false;      // set, but this process runs in secure-execution mode
    bool sim_file_exists = false;  // exists and is not empty (else the library creates it)
    bool sim_folder_exists = true; // the folder it would be created in
    portsim::OpenStatus sim_status = portsim::OpenStatus::Ok;

    unsigned euid = 0;
    bool cap_sys_rawio = false;  // in the effective capability set

    // The active kernel lockdown mode ("none", "integrity",
    // "confidentiality"); empty when the kernel has no lockdown.
    std::string lockdown;

    bool port_instructions = true;  // the processor has in/out instructions
    int ioperm_errno = 0;           // 0: ioperm over the port space was granted

    bool devport_exists = false;
    int devport_errno = 0;  // 0: /dev/port opened read-write

    DriverProbe driver;
    BuiltinProbe builtin;
};

// Probes this process. ioperm(2) may grant port permission to the calling
// thread, and the driver's device files are opened and closed again; no
// port is accessed.
Probe probe_system();

}  // namespace k40x

#endif
