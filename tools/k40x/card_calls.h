// Port access as the subcommands report it, and the entry points of the
// chosen family (family_calls.h).
#ifndef TOOLS_K40X_CARD_CALLS_H
#define TOOLS_K40X_CARD_CALLS_H

#include <cstdint>
#include <ostream>

#include "args.h"
#include "family_calls.h"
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

}  // namespace k40x

#endif
