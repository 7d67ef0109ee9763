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

struct Backend {
    void (*write)(uint16_t address, uint8_t value);
    uint8_t (*read)(uint16_t address);
    bool has_port_access;
    const char* name;
};

extern const Backend simulated_backend;
extern const Backend direct_backend;
extern const Backend devport_backend;
extern const Backend no_access_backend;

// Set up once by choose_backend(); the only state of the port layer.
extern const Backend* chosen_backend;

// Chooses the backend on the first call of the process, thread-safely.
const Backend* choose_backend() noexcept;

// Backend set-up, each tried by choose_backend(); false when unavailable.
bool open_simulated(const char* path) noexcept;
bool open_direct() noexcept;
bool open_devport() noexcept;

inline const Backend* current_backend() {
    const Backend* b = __atomic_load_n(&chosen_backend, __ATOMIC_ACQUIRE);
    if (__builtin_expect(b != nullptr, 1)) return b;
    return choose_backend();
}

}  // namespace portio

#endif
