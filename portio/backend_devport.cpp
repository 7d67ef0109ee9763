#include <fcntl.h>
#include <unistd.h>

#include "backend.h"

namespace portio {
namespace {

int devport_fd = -1;  // opened once, kept for the life of the process

void devport_write(uint16_t address, uint8_t value) {
    (void)!pwrite(devport_fd, &value, 1, address);
}

uint8_t devport_read(uint16_t address) {
    uint8_t value = 0xFF;
    if (pread(devport_fd, &value, 1, address) != 1) value = 0xFF;
    return value;
}

}  // namespace

const Backend devport_backend = {devport_write, devport_read, true, "devport"};

bool open_devport() noexcept {
    devport_fd = open("/dev/port", O_RDWR | O_CLOEXEC);
    return devport_fd >= 0;
}

}  // namespace portio
