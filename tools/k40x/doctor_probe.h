// What k40x doctor finds out about this process's way to the ports, probed
// without touching a port, so the explanation can be tested apart.
#ifndef TOOLS_K40X_DOCTOR_PROBE_H
#define TOOLS_K40X_DOCTOR_PROBE_H

#include <string>

#include "simfile.h"

namespace k40x {

struct Probe {
    // PORTIO_SIM as the library reads it (secure_getenv): empty when unset.
    std::string sim_path;
    bool sim_ignored = false;      // set, but this process runs in secure-execution mode
    bool sim_file_exists = false;  // exists and is not empty (else the library creates it)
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
};

// Probes this process. ioperm(2) may grant port permission to the calling
// thread; no port is accessed.
Probe probe_system();

}  // namespace k40x

#endif
