// The simulated card file the demo uses when none is named: per user, so
// that users sharing /tmp do not share a card. scripts/run-demo asks
// k40x-sim --default-file for it, so this is its only definition.
#ifndef TOOLS_K40X_SIM_DEMO_FILE_H
#define TOOLS_K40X_SIM_DEMO_FILE_H

#include <string>

namespace sim {

// ${XDG_RUNTIME_DIR:-/tmp}/k40x-demo-UID.portsim
std::string default_demo_file();

}  // namespace sim

#endif
