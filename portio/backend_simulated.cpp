#include "backend.h"
#include "simfile.h"

namespace portio {
namespace {

portsim::Mapping space;  // mapped once, never unmapped: other threads may still use it

void sim_write(uint16_t address, uint8_t value) {
    portsim::store_byte(space.written, address, value);
    portsim::record(space, address, value, 'W');
}

uint8_t sim_read(uint16_t address) {
    const uint8_t value = portsim::load_byte(space.input, address);
    portsim::record(space, address, value, 'R');
    return value;
}

}  // namespace

const Backend simulated_backend = {sim_write, sim_read, true, "simulated"};

bool open_simulated(const char* path) noexcept {
    return portsim::open_file(path, portsim::Create::IfMissing, &space) == portsim::OpenStatus::Ok;
}

}  // namespace portio
