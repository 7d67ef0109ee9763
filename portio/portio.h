// The port layer: one immediate byte access per call, in call order, through
// the backend this process chose on its first access (see backend.h).
// Compiled into each library, never exported.
#ifndef PORTIO_PORTIO_H
#define PORTIO_PORTIO_H

#include <cstdint>

#include "backend.h"

// Writes value to the port at address.
inline void port_write_byte(uint16_t address, uint8_t value) {
    portio::current_backend()->write(address, value);  // widened, see portio::Word
}

// Reads the port at address.
inline uint8_t port_read_byte(uint16_t address) {
    const portio::Word value = portio::current_backend()->read(address);
    if (value > 0xFF) __builtin_unreachable();  // backends return a zero-extended byte
    return static_cast<uint8_t>(value);
}

#endif
