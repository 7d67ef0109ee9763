// What ramp and play share around their updates: Ctrl-C, real-time mode,
// the schedule, the report and the exit status.
#ifndef TOOLS_K40X_TIMED_OUTPUT_H
#define TOOLS_K40X_TIMED_OUTPUT_H

#include <csignal>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "command.h"
#include "schedule.h"

namespace k40x {

inline constexpr int kExitInterrupted = 130;  // 128 + SIGINT, as a shell reports it
inline constexpr int kExitTerminated = 143;   // 128 + SIGTERM

// The same updates as codes, for the kernel's timer: codes of update n,
// one per channel in `channels` order, into codes; false when there is
// nothing more (as prepare).
struct KernelScans {
    std::vector<uint16_t> channels;
    std::function<bool(uint64_t n, uint16_t* codes)> scan;
    // The updates come as they are read (play from standard input): queued
    // ahead they would wait for the ones after them, so auto keeps the
    // time in this process.
    bool as_they_come = false;
};

// Set by Ctrl-C or SIGTERM (to the signal's number) while run_timed()
// runs; a blocking read in prepare() returns early when it is.
const volatile std::sig_atomic_t* interrupt_flag();

// Runs `updates` updates of `steps` at timed.hz with timed.realtime,
// stopping on Ctrl-C or SIGTERM (as sent by kill, timeout and systemd), and
// writes the report to err, or as JSON to out; with timed.stats_file, as
// JSON to that file as well. Returns the exit status: 0, 1 when real time
// was required and refused or the stats file cannot be written (nothing
// written to the card when it cannot be opened), or 130 when stopped by Ctrl-C,
// 143 by SIGTERM. `failed` (may be null) turns a run that
// prepare() ended early into status 2, after the report. When standard
// error is a terminal, a status line shows the run so far, with volts_now(n)
// as the volts of update n (status_line.h).
// timed.timing picks who keeps the time: the driver's timer plays
// `kernel`'s scans instead of `steps` where card::kernel_timing_refusal()
// allows and timed.hz is whole (Auto falls back to this process);
// Kernel where it is refused returns 2 with nothing written. A kernel run
// that fails returns 1 (after the report, once anything was written).
int run_timed(const Command& command, const TimedSettings& timed, uint64_t updates, const timing::Steps& steps,
              const KernelScans& kernel, const bool* failed, std::ostream& out, std::ostream& err,
              const std::function<std::string(uint64_t)>& volts_now = {});

}  // namespace k40x

#endif
