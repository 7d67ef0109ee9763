#include "backend.h"
#include "simfile.h"

namespace portio {
namespace {

portsim::Mapping space;  // mapped once, never unmapped: other threads may still use it

// The hot path reaches every part of the file from one pointer, the trace's
// start, at the layout's fixed distances: one load per access instead of
// one per part, and the trace indexed without an added offset.
template <bool kPowerOfTwoCapacity>
inline void record(uint32_t* entries, Word address, Word value, char kind) {
    const uint64_t n = portsim::reserve_access(reinterpret_cast<uint64_t*>(
        reinterpret_cast<uint8_t*>(entries) - portsim::kTraceOffset + portsim::kCountOffset));
    const uint64_t slot = kPowerOfTwoCapacity ? n & space.slot_mask : n % space.capacity;
    // Address and value arrive zero-extended (see Word), so the entry is
    // packed as stored: port in bits 0-15, value in 16-23, kind in 24-31.
    const auto entry = static_cast<uint32_t>(address | value << 16 |
                                             Word{static_cast<uint8_t>(kind)} << 24);
    __atomic_store_n(&entries[slot], portsim::to_little(entry), __ATOMIC_RELEASE);
}

template <bool kPowerOfTwoCapacity>
void sim_write(Word address, Word value) {
    uint32_t* const entries = space.trace;
    uint8_t* const written = reinterpret_cast<uint8_t*>(entries) - portsim::kTraceOffset +
                             portsim::kWrittenOffset;
    __atomic_store_n(written + address, static_cast<uint8_t>(value), __ATOMIC_RELAXED);
    record<kPowerOfTwoCapacity>(entries, address, value, 'W');
}

template <bool kPowerOfTwoCapacity>
Word sim_read(Word address) {
    uint32_t* const entries = space.trace;
    const uint8_t* const input = reinterpret_cast<uint8_t*>(entries) - portsim::kTraceOffset +
                                 portsim::kInputOffset;
    const Word value = __atomic_load_n(input + address, __ATOMIC_RELAXED);
    record<kPowerOfTwoCapacity>(entries, address, value, 'R');
    return value;
}

// Files this library creates have a power-of-two capacity; others are valid too.
const Backend simulated_backend = {sim_write<true>, sim_read<true>, true, "simulated"};
const Backend simulated_any_capacity_backend = {sim_write<false>, sim_read<false>, true,
                                                "simulated"};

}  // namespace

const Backend* open_simulated(const char* path) noexcept {
    if (portsim::open_file(path, portsim::Create::IfMissing, &space) != portsim::OpenStatus::Ok)
        return nullptr;
    return space.slot_mask != 0 ? &simulated_backend : &simulated_any_capacity_backend;
}

}  // namespace portio
