// The driver's kept output word as libk40x hands it to Python and the
// programs, beside the driver's own answer (failsafe-outputs).
#ifndef TESTS_MACHINE_GUEST_KEPT_OUTPUTS_H
#define TESTS_MACHINE_GUEST_KEPT_OUTPUTS_H

namespace machine {

// k40x_kept_outputs for the K408 at `base` (hex, e.g. "2c0"): prints
// "library: kept 0x1234" or "library: unknown". Returns 0.
int kept_outputs_through_library(const char* base);

}  // namespace machine

#endif
