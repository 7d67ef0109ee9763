// The fail-safe benchmark inside the machine (not a test): how soon the
// driver writes the safe state after its holder is killed or stops feeding
// the heartbeat, and what arming costs each write. The host reads the
// times off the emulator's timestamped port record, so the moments that
// the record cannot see on its own (a kill, a repetition's start) are
// marked there by one write of a byte to kMarkPort.
#ifndef TESTS_MACHINE_GUEST_FAILSAFE_BENCH_H
#define TESTS_MACHINE_GUEST_FAILSAFE_BENCH_H

namespace machine {

// An unclaimed port: the emulator records the write and nothing answers.
// Values: kMarkStart before a repetition's child starts, kMarkKill just
// before its SIGKILL.
constexpr unsigned kMarkPort = 0x2A0;
constexpr unsigned kMarkStart = 1, kMarkKill = 2;

// `count` times: a child arms `device` (a K408: safe channel 0 at 0, safe
// outputs 0, no heartbeat), writes channel 0, and waits; this process
// marks kMarkStart before the fork, kMarkKill just before the SIGKILL,
// waits for `fail_safe` to say tripped and clears the trip. Port
// instructions needed (root). Returns 0, or 1 when a repetition failed.
int failsafe_bench_kill(const char* device, const char* fail_safe, long count);

// `count` times: a child arms `device` as above with a heartbeat of
// `heartbeat_ms`, writes channel 0 and stops itself (SIGSTOP); this
// process marks kMarkStart before the fork, waits for the trip, kills the
// child and clears. Returns 0 or 1.
int failsafe_bench_stop(const char* device, const char* fail_safe, long count, long heartbeat_ms);

// `count` writes of channel 0 of the K406 at 0x300, each timed with the
// guest's clock: `path` "device" through its device file `device` (one
// request of two bytes), "library" through K406_DaHex (the driver's
// backend for a member of k40x); the card armed through `device` with a
// heartbeat of `heartbeat_ms` by this process, or not when it is 0. Prints one line: median, p99 and max in ns. Returns 0,
// or 1 when a write or the arming failed.
int failsafe_bench_writes(const char* device, const char* path, long count, long heartbeat_ms);

}  // namespace machine

#endif
