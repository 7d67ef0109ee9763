// How k40x safe, k40x arm and doctor describe a card's fail-safe.
#ifndef TOOLS_K40X_FAIL_SAFE_REPORT_H
#define TOOLS_K40X_FAIL_SAFE_REPORT_H

#include <string>

#include "named_card.h"

namespace k40x {

// "the simulated card" or "direct ports or /dev/port": the way this process
// drives a card the driver does not serve it, for the notes that say so.
std::string way_without_driver();

// The simulated card's file this process drives (PORTIO_SIM), or empty.
std::string simulated_file();

// "armed pid 812 heartbeat 200 ms" as the driver says it; on the simulated
// card, the trip k40x arm recorded beside its file, with a note that
// nothing refuses writes there; else "no fail-safe here: ..." instead.
std::string fail_safe_text(const card::NamedCard& card);

// "channel 4 (heater) 0 V, outputs 0x0000; the other channels keep theirs",
// or "none in FILE".
std::string safe_state_text(const card::NamedCard& card);

}  // namespace k40x

#endif
