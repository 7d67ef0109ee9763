// Register layouts of both card families and the three port sequences that
// every hardware entry point of both libraries is built from. Each entry
// point names its layout at compile time; nothing is chosen at run time.
#ifndef DRIVER_REGISTERS_H
#define DRIVER_REGISTERS_H

#include <cstdint>

#include "portio.h"
#include "register_layout.h"

namespace registers {

inline uint16_t port(uint16_t base, uint16_t offset) {
    return static_cast<uint16_t>(base + offset);
}

// Sequence 1: high part (bits 11..8) to base + 2c, then low part to base + 2c + 1.
// Sequences 1 and 2 return false when the kernel driver refused the write.
inline bool write_analog(uint16_t base, uint16_t channel, uint16_t code) {
    const uint16_t high = port(base, analog_high_offset(channel));
    return port_write_pair(high, static_cast<uint8_t>((code >> 8) & 0x0F), static_cast<uint16_t>(high + 1),
                    static_cast<uint8_t>(code));
}

// Sequence 2: both bytes of the output word, in the layout's order.
inline bool write_outputs(DigitalLayout layout, uint16_t base, uint16_t pattern) {
    const auto low = static_cast<uint8_t>(pattern);
    const auto high = static_cast<uint8_t>(pattern >> 8);
    if (layout.high_written_first)
        return port_write_pair(port(base, layout.high_offset), high, port(base, layout.low_offset), low);
    else
        return port_write_pair(port(base, layout.low_offset), low, port(base, layout.high_offset), high);
}

// Sequence 3: the high byte's register first, then the low byte's.
inline uint16_t read_inputs(DigitalLayout layout, uint16_t base) {
    return port_read_pair(port(base, layout.high_offset), port(base, layout.low_offset));
}

}  // namespace registers

#endif
