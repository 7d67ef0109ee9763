// Real-time mode for timed output: SCHED_FIFO so that other work cannot
// delay an update, and mlockall so that a page fault cannot either.
#ifndef TIMING_REALTIME_H
#define TIMING_REALTIME_H

#include <string>

namespace timing {

enum class RealtimeMode {
    Off,      // normal priority
    Require,  // real time, or do not run at all
    Try,      // real time where the system allows it, else normal priority
};

struct RealtimeResult {
    bool granted = false;
    std::string refusal;  // when not granted: what was refused and why
};

// Asks for SCHED_FIFO (a middle priority, below the kernel's own threads)
// and locks all present and future memory. On a refusal, whatever was
// granted is given back, so the process runs wholly at normal priority.
RealtimeResult enter_realtime();

// The plain words for a refusal of `what` ("SCHED_FIFO", "mlockall") with
// errno `error`: what the system would need to allow it.
std::string explain_refusal(const char* what, int error);

}  // namespace timing

#endif
