// Every hardware entry point of both libraries, called once per round with
// arguments derived from a worker id, and what each round must leave in the
// simulated file: hot-path and concurrency tests share this workload.
#ifndef TESTS_STRESS_ENTRY_POINTS_H
#define TESTS_STRESS_ENTRY_POINTS_H

#include <cstdint>

#include "k406.h"
#include "k408.h"
#include "versioned_symbols.h"

namespace workload {

// Worker `id` (1..255) drives the card block at base id * 0x100.
inline PortAddress base_of(unsigned id) { return static_cast<PortAddress>(id * 0x100); }

// Config 0 volts whose code is 0x500 | id: (code + 0.5) / 819, well inside
// the code's interval.
inline float volts_of(unsigned id) { return static_cast<float>((0x500 + id + 0.5) / 819.0); }

inline constexpr unsigned kAccessesPerRound = 24;

// One call of each of the 8 + 3 hardware entry points; 24 port accesses.
inline void round(unsigned id) {
    const PortAddress base = base_of(id);
    const auto byte = static_cast<uint8_t>(id);
    const auto word = static_cast<uint16_t>(byte << 8 | byte);
    K406_DaHex(base, 1, static_cast<uint16_t>(0x0500 | byte));  // W +2=05 +3=id
    K408_DaHex(base, 2, static_cast<uint16_t>(0x0500 | byte));  // W +4=05 +5=id
    K406_DaFloat(base, 0, 0, volts_of(id));                      // W +0=05 +1=id
    K408_DaFloat(base, 7, 0, volts_of(id));                      // W +E=05 +F=id
    K406_DO(base, word);                                         // W +D, +C = id
    dual_K408_DO(base, word);                                    // W +10, +11 = id
    legacy_K408_DO(base, word);                                  // W +10, +11 = id
    K408_DA(base, 3, static_cast<uint16_t>(0x0500 | byte));      // W +6=05 +7=id
    (void)K406_DI(base);                                         // R +E, +F
    (void)dual_K408_DI(base);                                    // R +11, +10
    (void)legacy_K408_DI(base);                                  // R +10, +11
    K406_DaHex(base, 4, static_cast<uint16_t>(0x0500 | byte));   // W +8=05 +9=id
}

// The byte an access of `kind` at `offset` from the worker's base must carry
// (reads return the input plane, which the workload sets to ~id).
inline bool expected_value(unsigned id, char kind, unsigned offset, uint8_t* value) {
    const auto byte = static_cast<uint8_t>(id);
    if (kind == 'R') {
        if (offset < 0x0E || offset > 0x11) return false;
        *value = static_cast<uint8_t>(~byte);
        return true;
    }
    if (kind != 'W' || offset > 0x11) return false;
    if (offset <= 0x09 || offset == 0x0E || offset == 0x0F)
        *value = offset % 2 == 0 ? 0x05 : byte;
    else if (offset >= 0x0C)
        *value = byte;
    else
        return false;  // 0x0A, 0x0B: channel 5 is never written
    return true;
}

}  // namespace workload

#endif
