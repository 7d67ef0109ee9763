// Port backends as a table of functions, and the process's one-time choice
// among them:
//   simulated - PORTIO_SIM (read with secure_getenv) names a PORTSIM1 file;
//   direct    - the processor's port instructions, permission taken with
//               ioperm(2) once in each thread;
//   devport   - one-byte pread/pwrite on /dev/port, where ioperm is refused;
//   none      - no port access: writes go nowhere, reads return 0xFF.
#ifndef PORTIO_BACKEND_H
#define PORTIO_BACKEND_H

#include <cstdint>

namespace portio {

// A port address (0..65535) or a byte value (0..255), zero-extended to a
// full register: callers have them so already, and no backend then widens
// them again on every access.
using Word = uintptr_t;

struct Backend {
    void (*write)(Word address, Word value);
    Word (*read)(Word address);  // the byte read, zero-extended
    bool has_port_access;
    const char* name;
};

extern const Backend direct_backend;
extern const Backend devport_backend;
extern const Backend no_access_backend;

// The backend every access goes through. Until the process's first access
// it is a chooser whose functions make the choice and then pass the access
// on, so the fast path never tests whether a choice was made.
extern const Backend* active_backend;

// Chooses the backend on the first call of the process, thread-safely, and
// returns it.
const Backend* choose_backend() noexcept;

// Backend set-up, each tried by choose_backend(); nullptr/false when
// unavailable.
const Backend* open_simulated(const char* path) noexcept;
bool open_direct() noexcept;
bool open_devport() noexcept;

inline const Backend* current_backend() {
    return __atomic_load_n(&active_backend, __ATOMIC_ACQUIRE);
}

}  // namespace portio

#endif
