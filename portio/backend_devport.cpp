/*
 * Accesses ports by reading and writing one byte of /dev/port at an offset equal to the port
 * address. open_devport must succeed before the pair functions run, because the descriptor starts
 * at -1. In each pair, the first access's byte is carried in bits 8-15 and the second's in bits
 * 0-7.
 */
#include <fcntl.h>
#include <unistd.h>

#include "backend.h"

namespace portio {
namespace {

int devport_fd = -1;  // opened once, kept for the life of the process

void write_byte(Word address, Word value) {
    const auto byte = static_cast<uint8_t>(value);
    (void)!pwrite(devport_fd, &byte, 1, static_cast<off_t>(address));
}

Word read_byte(Word address) {
    uint8_t value = 0xFF;
    // A failed or short read reports 0xFF.
    if (pread(devport_fd, &value, 1, static_cast<off_t>(address)) != 1) value = 0xFF;
    return value;
}

bool PORTIO_BACKEND_CALL devport_write(Word first_port, Word second_port, Word bytes) {
    write_byte(first_port, bytes >> 8);
    write_byte(second_port, bytes);
    return true;
}

Word PORTIO_BACKEND_CALL devport_read(Word first_port, Word second_port) {
    const Word first = read_byte(first_port);
    // Reads of 0x12 and then 0x34 return 0x1234.
    return first << 8 | read_byte(second_port);
}

}  // namespace

const Backend devport_backend = {devport_write, devport_read, true, "devport"};

bool open_devport() noexcept {
    devport_fd = open("/dev/port", O_RDWR | O_CLOEXEC);
    return devport_fd >= 0;
}

}  // namespace portio
