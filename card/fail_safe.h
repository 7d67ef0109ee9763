// Fail-safe arming of a named card: the safe state its cards file gives,
// and the kernel driver's requests that arm, disarm and clear it. Only the
// driver can trip a card when its program dies; on any other way to the
// ports (the simulated card, direct ports, /dev/port) a caller writes the
// safe state itself (safe_write.h).
#ifndef CARD_FAIL_SAFE_H
#define CARD_FAIL_SAFE_H

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "named_card.h"
#include "uapi/k40x_card.h"

namespace card {

// In place of a code or word: that channel, or the outputs, keep theirs
// (the driver's K40X_SAFE_KEEP; its header stays out of this one, since
// libk40x's own C header names some of the same things).
inline constexpr uint32_t kSafeKeep = 0xFFFFFFFF;

struct SafeState {
    std::array<uint32_t, K40X_MAX_CHANNELS> codes;  // 0..0xFFF, or kSafeKeep
    uint32_t outputs;                               // 0..0xFFFF, or kSafeKeep
};

// The card's safe state, each channel's volts through the library's own
// conversion in the channel's range; none for a card without one.
std::optional<SafeState> safe_state(const NamedCard& card);

// "/dev/k40x-2c0": the driver's device file of the card at `base`.
std::string device_path(uint16_t base);

// Whether this process drives the card at `base` through the kernel driver,
// as the port layer chooses: not with PORTIO_SIM set, and only when the
// driver serves that card.
bool driver_serves(uint16_t base);

// Opens the card's device file (close-on-exec, so no child inherits the
// arming) and arms it with `state`; heartbeat_ms 0 for none. The file
// descriptor, or -errno: EBUSY armed elsewhere, tripped_errno() tripped,
// EINVAL a state or heartbeat the driver refuses, or open(2)'s error.
int arm(uint16_t base, const SafeState& state, uint32_t heartbeat_ms);

// The error the driver gives a write, or an arm, on a tripped card.
int tripped_errno();

// Disarms the card armed through fd and closes fd; nothing reaches the bus.
// 0, or -errno (fd is closed either way). Closing fd without this trips.
int disarm(int fd);

// Clears a trip through the card's device file; 0 or -errno.
int clear_trip(uint16_t base);

enum class FailSafeWord { Disarmed, Armed, Tripped };

struct FailSafeStatus {
    FailSafeWord word;
    std::string line;  // the driver's whole line: "armed pid 812 heartbeat 200 ms"
};

// The driver's fail_safe attribute of the card; none when it cannot be read
// or says something else.
std::optional<FailSafeStatus> fail_safe_status(uint16_t base);

// The heartbeat periods the driver takes, in ms (0 means none).
uint32_t heartbeat_min_ms();
uint32_t heartbeat_max_ms();

// "rig is already armed by another program", ...: what a -errno of arm()
// or clear_trip() means, for the card called `name` at `base`.
std::string fail_safe_error_text(const std::string& name, uint16_t base, int error);

// "rig has no safe state: give ..." for a card without one.
std::string no_safe_state_message(const NamedCard& card);

}  // namespace card

#endif
