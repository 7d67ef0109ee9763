// Port backends as a table of functions, and the process's one-time choice
// among them:
//   simulated - PORTIO_SIM (read with secure_getenv) names a PORTSIM1 file;
//   direct    - the processor's port instructions, permission taken with
//               ioperm(2) once in each thread;
//   kernel    - the k40x kernel driver's device files /dev/k40x-<base>,
//               where ioperm is refused and this process may open at least
//               one of them: a pair within one card is one driver transfer;
//   devport   - one-byte pread/pwrite on /dev/port, where neither works;
//   none      - no port access: writes go nowhere, reads return 0xFF.
#ifndef PORTIO_BACKEND_H
#define PORTIO_BACKEND_H

#include <cstdint>

namespace portio {

// A port address (0..65535) or bytes, zero-extended to a full register:
// callers have them so already, and no backend then widens them again on
// every access.
using Word = uintptr_t;

// How backend functions take their arguments. 32-bit x86 passes them on the
// stack by default; these calls never cross the library's boundary, so they
// take them in registers there, as x86-64 does anyway.
#if defined(__i386__)
#define PORTIO_BACKEND_CALL __attribute__((regparm(3)))
#else
#define PORTIO_BACKEND_CALL
#endif

// Every hardware entry point is two byte accesses, one after the other, so
// a backend's unit is such a pair: the simulated card then numbers both at
// once, with one atomic add per call instead of two. In `bytes` the first
// access's byte is bits 8-15 and the second's bits 0-7.
// Writes byte 8-15 to first_port, then byte 0-7 to second_port. Returns
// false only when the kernel driver refused the pair (its card's fail-safe
// tripped): then nothing was written. Every other backend returns true.
using WritePair = bool PORTIO_BACKEND_CALL (*)(Word first_port, Word second_port, Word bytes);
// Reads first_port, then second_port.
using ReadPair = Word PORTIO_BACKEND_CALL (*)(Word first_port, Word second_port);

struct Backend {
    WritePair write_pair;
    ReadPair read_pair;
    bool has_port_access;
    const char* name;
};

extern const Backend direct_backend;
extern const Backend kernel_backend;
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
bool open_kernel() noexcept;
bool open_devport() noexcept;

inline const Backend* current_backend() {
    return __atomic_load_n(&active_backend, __ATOMIC_ACQUIRE);
}

}  // namespace portio

#endif
