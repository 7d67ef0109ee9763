// The port layer: immediate byte accesses, two per call, in call order,
// through the backend this process chose on its first access (see
// backend.h). Compiled into each library, never exported.
#ifndef PORTIO_PORTIO_H
#define PORTIO_PORTIO_H

#include <cstdint>

#include "backend.h"

// Writes `first` to first_port, then `second` to second_port. False when
// the kernel driver refused the pair (see backend.h): nothing was written.
inline bool port_write_pair(uint16_t first_port, uint8_t first, uint16_t second_port, uint8_t second) {
    // Widened, see portio::Word.
    return portio::current_backend()->write_pair(first_port, second_port, portio::Word{first} << 8 | second);
}

// Reads first_port, then second_port: the first byte in bits 8-15, the second in 0-7.
inline uint16_t port_read_pair(uint16_t first_port, uint16_t second_port) {
    const portio::Word bytes = portio::current_backend()->read_pair(first_port, second_port);
    if (bytes > 0xFFFF) __builtin_unreachable();  // backends return two zero-extended bytes
    return static_cast<uint16_t>(bytes);
}

#endif
