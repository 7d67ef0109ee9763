// Where each card family keeps its registers, relative to the base address.
// Pure constants, so that tools and the virtual card can decode a port space
// exactly as the libraries drive it.
#ifndef DRIVER_REGISTER_LAYOUT_H
#define DRIVER_REGISTER_LAYOUT_H

#include <cstdint>

namespace registers {

// Analog channel c: high part (bits 11..8) at offset 2c, low part at 2c + 1.
inline constexpr uint16_t kK406Channels = 6;
inline constexpr uint16_t kK408Channels = 8;

// Where a family keeps the two bytes of its digital output and input words.
struct DigitalLayout {
    uint16_t low_offset;   // outputs 7..0 / inputs 7..0
    uint16_t high_offset;  // outputs 15..8 / inputs 15..8
    bool high_written_first;
};
// K406 family: outputs at 0x0D (low) / 0x0C (high), inputs at 0x0F / 0x0E.
inline constexpr DigitalLayout kK406Outputs = {0x0D, 0x0C, false};
inline constexpr DigitalLayout kK406Inputs = {0x0F, 0x0E, false};
// K408 family through libK406: low byte at 0x10, high byte at 0x11.
inline constexpr DigitalLayout kK408 = {0x10, 0x11, false};
// K408 family through the legacy library: high byte at 0x10, written first.
inline constexpr DigitalLayout kK408Legacy = {0x11, 0x10, true};

inline constexpr uint16_t analog_high_offset(uint16_t channel) {
    return static_cast<uint16_t>(2 * channel);
}

}  // namespace registers

#endif
