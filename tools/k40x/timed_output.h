// What ramp and play share around their updates: Ctrl-C, real-time mode,
// the schedule, the report and the exit status.
#ifndef TOOLS_K40X_TIMED_OUTPUT_H
#define TOOLS_K40X_TIMED_OUTPUT_H

#include <csignal>
#include <ostream>

#include "command.h"
#include "schedule.h"

namespace k40x {

inline constexpr int kExitInterrupted = 130;  // 128 + SIGINT, as a shell reports it

// Set by Ctrl-C while run_timed() runs; a blocking read in prepare()
// returns early when it is.
const volatile std::sig_atomic_t* interrupt_flag();

// Runs `updates` updates of `steps` at command.hz with command.realtime,
// stopping on Ctrl-C, and writes the report to err. Returns the exit
// status: 0, 1 when real time was required and refused (nothing written),
// or 130 when stopped by Ctrl-C. `failed` (may be null) turns a run that
// prepare() ended early into status 2, after the report.
int run_timed(const Command& command, uint64_t updates, const timing::Steps& steps,
              const bool* failed, std::ostream& err);

}  // namespace k40x

#endif
