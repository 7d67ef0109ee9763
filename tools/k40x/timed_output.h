// What ramp and play share around their updates: Ctrl-C, real-time mode,
// the schedule, the report and the exit status.
#ifndef TOOLS_K40X_TIMED_OUTPUT_H
#define TOOLS_K40X_TIMED_OUTPUT_H

#include <csignal>
#include <functional>
#include <ostream>
#include <string>

#include "command.h"
#include "schedule.h"

namespace k40x {

inline constexpr int kExitInterrupted = 130;  // 128 + SIGINT, as a shell reports it
inline constexpr int kExitTerminated = 143;   // 128 + SIGTERM

// Set by Ctrl-C or SIGTERM (to the signal's number) while run_timed()
// runs; a blocking read in prepare() returns early when it is.
const volatile std::sig_atomic_t* interrupt_flag();

// Runs `updates` updates of `steps` at command.hz with command.realtime,
// stopping on Ctrl-C or SIGTERM (as sent by kill, timeout and systemd), and
// writes the report to err, or as JSON to out; with command.stats_file, as
// JSON to that file as well. Returns the exit status: 0, 1 when real time
// was required and refused or the stats file cannot be written (nothing
// written to the card when it cannot be opened), or 130 when stopped by Ctrl-C,
// 143 by SIGTERM. `failed` (may be null) turns a run that
// prepare() ended early into status 2, after the report. When standard
// error is a terminal, a status line shows the run so far, with volts_now(n)
// as the volts of update n (status_line.h).
int run_timed(const Command& command, uint64_t updates, const timing::Steps& steps,
              const bool* failed, std::ostream& out, std::ostream& err,
              const std::function<std::string(uint64_t)>& volts_now = {});

}  // namespace k40x

#endif
