// Kernel-timed output: the driver's output buffer and timer trigger of a
// card it serves (its IIO device k40x-<base> and trigger k40x-<base>-timer),
// fed ahead from user space. The driver writes each scan on its own tick,
// so the feeder's scheduling only matters when the buffer runs dry.
#ifndef CARD_KERNEL_STREAM_H
#define CARD_KERNEL_STREAM_H

#include <array>
#include <csignal>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "uapi/k40x_card.h"

namespace card {

// The rates the driver's trigger takes, in scans a second.
inline constexpr uint32_t kStreamMinHz = 1;
inline constexpr uint32_t kStreamMaxHz = 20000;

// The driver's lateness histogram: upper bounds of its first four bins,
// in microseconds; the fifth holds 10 ms or more.
inline constexpr std::array<uint32_t, 4> kStreamLatenessBoundsUs = {10, 100, 1000, 10000};

struct StreamCounters {
    uint64_t scans = 0;      // written to the card
    uint64_t underruns = 0;  // ticks with no scan queued: nothing written
    uint64_t late = 0;       // ticks not written within their period
    std::array<uint64_t, 5> lateness{};  // written scans per lateness bin
};

// Why the card at `base` cannot be kernel-timed in this process ("the
// simulated card has no kernel timing", ...), or "" when it can: the
// driver serves the card (driver_serves) and has its output buffer.
std::string kernel_timing_refusal(uint16_t base);

// How far a run has come, for a progress display.
struct StreamProgress {
    StreamCounters counters;  // since the start, the start-up ticks taken out
    int64_t elapsed_ns = 0;   // since the buffer was enabled
};

struct StreamSteps {
    // Codes of scan n, one per channel in the order given to run_stream(),
    // into codes; false when there is nothing more.
    std::function<bool(uint64_t n, uint16_t* codes)> scan;
    std::function<void(const StreamProgress&)> progress{};
    int64_t progress_every_ns = 250'000'000;
};

struct StreamResult {
    StreamCounters counters;  // underruns: only those while the stream was fed
    bool stopped = false;     // *stop ended it: the queued scans were dropped
    int error = 0;            // errno of a failed step; 0 when none
    std::string message;      // what failed, for the user
};

// Plays scans 0 .. updates-1 (UINT64_MAX: until steps.scan says no more)
// on `channels` (distinct, below the family's count, in any order) at `hz`
// (kStreamMinHz..kStreamMaxHz). Sets the card's trigger, its rate, play
// once, the channels' scan elements and a buffer of about half a second;
// enables the buffer, then keeps it fed, sleeping while it is full. At the
// end waits until the driver has written every scan and disables the
// buffer. *stop (may be null), when set, disables at once. Ticks before the
// first scan and after the last are not underruns of the run. Nothing but
// the driver's own scans reaches the bus.
StreamResult run_stream(uint16_t base, const std::vector<uint16_t>& channels, uint32_t hz,
                        uint64_t updates, const StreamSteps& steps, volatile std::sig_atomic_t* stop);

}  // namespace card

#endif
