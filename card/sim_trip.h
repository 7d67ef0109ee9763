// The simulated card's record of a trip. The simulated card has no driver
// to latch it, and its port-space file's layout is fixed, so k40x arm,
// having written the safe state when its command ended, leaves beside the
// file the line the driver's fail_safe would show:
//   tripped cause=exit pid=812 time=1765864800
// k40x safe reads and removes it; k40x-sim shows it as a banner. Nothing
// refuses writes while it is there.
#ifndef CARD_SIM_TRIP_H
#define CARD_SIM_TRIP_H

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>

#include "fail_safe.h"

namespace card {

// "<file>.2c0.fail_safe": the record of the card at `base` in the port-space
// file `file` (one per card, since one file holds a whole port space).
std::string sim_trip_path(const std::string& file, uint16_t base);

// Records a trip of the card at `base`, for the end of the command that
// k40x arm (process `pid`) ran, at the time now. Replaces an earlier
// record. 0, or the errno of the failed write.
int record_sim_trip(const std::string& file, uint16_t base, pid_t pid);

// The recorded trip (word Tripped and its line); none without a record or
// when the record does not start with "tripped".
std::optional<FailSafeStatus> sim_trip(const std::string& file, uint16_t base);

// Removes the record: 0, or the errno (ENOENT when there was none).
int clear_sim_trip(const std::string& file, uint16_t base);

// The value of `key` in a fail_safe line ("exit" for "cause" in
// "tripped cause=exit pid=812 ..."), empty when the line lacks it.
std::string fail_safe_field(const std::string& line, const std::string& key);

}  // namespace card

#endif
