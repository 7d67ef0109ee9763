// The libK406 entry points of the chosen family, so the subcommands are
// written once for both families.
#ifndef TOOLS_K40X_CARD_CALLS_H
#define TOOLS_K40X_CARD_CALLS_H

#include <cstdint>
#include <ostream>

#include "args.h"
#include "family.h"
#include "help.h"
#include "k406.h"

namespace k40x {

// True when this process can reach the ports (chooses the port backend).
inline bool has_port_access() { return K406_DriverInit() == ErrNone; }

// The one error line for a process without port access; returns the status.
inline int no_port_access(Action action, std::ostream& err) {
    err << "k40x: " << action_name(action)
        << ": this process has no port access (run \"k40x doctor\" to see why)\n";
    return kExitFailure;
}

inline ResultCode da_float(card::Family f, uint16_t base, uint16_t channel, uint16_t config,
                           float volts) {
    return f == card::Family::K406 ? K406_DaFloat(base, channel, config, volts)
                                   : K408_DaFloat(base, channel, config, volts);
}

inline ResultCode da_hex(card::Family f, uint16_t base, uint16_t channel, uint16_t code) {
    return f == card::Family::K406 ? K406_DaHex(base, channel, code)
                                   : K408_DaHex(base, channel, code);
}

inline void write_outputs(card::Family f, uint16_t base, uint16_t pattern) {
    if (f == card::Family::K406)
        K406_DO(base, pattern);
    else
        K408_DO(base, pattern);
}

inline uint16_t read_inputs(card::Family f, uint16_t base) {
    return f == card::Family::K406 ? K406_DI(base) : K408_DI(base);
}

}  // namespace k40x

#endif
