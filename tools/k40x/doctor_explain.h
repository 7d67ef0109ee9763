// Plain-words explanation of a Probe: how this process would reach the
// ports, and why not when it cannot. Pure, so every reason can be tested.
#ifndef TOOLS_K40X_DOCTOR_EXPLAIN_H
#define TOOLS_K40X_DOCTOR_EXPLAIN_H

#include <string>
#include <vector>

#include "doctor_probe.h"

namespace k40x {

// The way the port layer chooses, in its order: the simulated card when
// PORTIO_SIM is set (and nothing else then), else port instructions, else
// the k40x kernel driver (this user may open one of its device files), else
// /dev/port, else none.
enum class PortWay { Simulated, Instructions, Driver, DevPort, None };

// The card named on doctor's command line, for the modprobe line it gives.
struct NamedCard {
    std::string family;  // "K406" or "K408"
    unsigned base;
};

struct Explanation {
    std::vector<std::string> lines;  // one finding per line
    PortWay way = PortWay::None;     // what the port layer will choose
    std::string way_text;            // "through /dev/port", or why there is no access
};

// With the driver not in use, the lines name what to do ("  fix: ...").
// `card`, if given, is the card the modprobe line names; else an example.
Explanation explain(const Probe& probe, const NamedCard* card = nullptr);

}  // namespace k40x

#endif
