// Where each card family keeps its registers, relative to the base address,
// as the C++ code uses them; the offsets themselves are the card's facts in
// uapi/k40x_card.h.
#ifndef DRIVER_REGISTER_LAYOUT_H
#define DRIVER_REGISTER_LAYOUT_H

#include <cstdint>

#include "uapi/k40x_card.h"

namespace registers {

inline constexpr uint16_t kK406Channels = K40X_K406_CHANNELS;
inline constexpr uint16_t kK408Channels = K40X_K408_CHANNELS;

// Where a family keeps the two bytes of its digital output and input words.
struct DigitalLayout {
    uint16_t low_offset;   // outputs 7..0 / inputs 7..0
    uint16_t high_offset;  // outputs 15..8 / inputs 15..8
    bool high_written_first;
};
inline constexpr DigitalLayout kK406Outputs = {K40X_K406_OUT_LOW, K40X_K406_OUT_HIGH, false};
inline constexpr DigitalLayout kK406Inputs = {K40X_K406_IN_LOW, K40X_K406_IN_HIGH, false};
// K408 family through libK406: low byte first.
inline constexpr DigitalLayout kK408 = {K40X_K408_DIO_LOW, K40X_K408_DIO_HIGH, false};
// K408 family through the legacy library: the bytes the other way round,
// the one at the low offset written first.
inline constexpr DigitalLayout kK408Legacy = {K40X_K408_DIO_HIGH, K40X_K408_DIO_LOW, true};

inline constexpr uint16_t analog_high_offset(uint16_t channel) {
    return static_cast<uint16_t>(K40X_ANALOG_HIGH(channel));
}

}  // namespace registers

#endif
