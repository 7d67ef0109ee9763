// The kernel driver's fail-safe arming, driven from inside the machine:
// processes that arm a card and then die, stop or disarm, and the waits
// for the card's fail_safe attribute to change. Each prints one line per
// request ("arm = 0", "write = -1 ESHUTDOWN") for the host to check beside
// the port accesses the emulator recorded.
#ifndef TESTS_MACHINE_GUEST_FAILSAFE_H
#define TESTS_MACHINE_GUEST_FAILSAFE_H

namespace machine {

// K40X_IOC_OUTPUTS: "outputs = 0 unknown" or "outputs = 0 word 0x1234".
int failsafe_outputs(const char* device);

// A child arms `device` (safe: channel 1 at 0x123, channel 6 at 0xFED, the
// outputs 0x5AC3), writes channel 1 (0xFFF) and the outputs (0xFFFF), and
// is killed with SIGKILL by this process. Prints the child's pid, how it
// ended, and fail_safe once the card tripped. Returns 0 or 1.
int failsafe_kill(const char* device);

// A child arms `device` with a 200 ms heartbeat (safe: channel 0 at 0),
// writes channel 0 (0x800) and is stopped with SIGSTOP; once fail_safe
// says tripped it is continued and tries a write, a list of reads and a
// second arm. Returns 0 or 1.
int failsafe_stop(const char* device);

// Arms `device` (safe outputs 0) and exits without disarming.
int failsafe_arm_and_exit(const char* device);

// K40X_IOC_CLEAR through a file opened read-only, then read-write.
int failsafe_clear(const char* device);

// Arms refused as malformed, then two files of one card: the first arms,
// the second gets EBUSY, a disarm of the second EINVAL, of the first 0;
// both closed. For a K406 (a safe code on channel 6 is malformed there).
int failsafe_busy(const char* device);

// Arms `device` with a heartbeat of `heartbeat_ms` (safe outputs 0) and
// waits for SIGTERM, then disarms and says what the disarm gave.
int failsafe_hold(const char* device, const char* heartbeat_ms);

// Both libraries' calls on the K408 at 0x2C0 (tripped) and the K406 at
// 0x300 (not), each printed with its result.
int failsafe_library_calls();

// Waits until the first word of `file` (a fail_safe attribute) is `word`,
// woken by the driver's notification, at most 20 s. Returns 0 or 1.
int failsafe_wait(const char* file, const char* word);

}  // namespace machine

#endif
