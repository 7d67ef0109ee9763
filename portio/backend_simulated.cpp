#include "backend.h"
#include "simfile.h"

namespace portio {
namespace {

portsim::Mapping space;  // mapped once, never unmapped: other threads may still use it

// Address and bytes arrive zero-extended (see Word), so an entry is packed
// as stored: port in bits 0-15, value in 16-23, kind in 24-31.
inline uint32_t entry(Word port, Word value, char kind) {
    return portsim::to_little(static_cast<uint32_t>(port | value << 16 |
                                                    Word{static_cast<uint8_t>(kind)} << 24));
}

// The hot path reaches every part of the file from one pointer, the trace's
// start, at the layout's fixed distances: one load per access instead of
// one per part, and the trace indexed without an added offset. Both
// accesses of the pair take consecutive numbers with one atomic add.
template <bool kPowerOfTwoCapacity>
inline void record_pair(uint32_t* entries, Word first_port, Word first_value, Word second_port,
                        Word second_value, char kind) {
    uint64_t* const count = reinterpret_cast<uint64_t*>(
        reinterpret_cast<uint8_t*>(entries) - portsim::kTraceOffset + portsim::kCountOffset);
    uint64_t first_slot, second_slot;
    if constexpr (kPowerOfTwoCapacity) {
        const uint32_t n = portsim::reserve_access_low(count, 2);
        first_slot = n & space.slot_mask;
        second_slot = (n + 1) & space.slot_mask;
    } else {
        const uint64_t n = portsim::reserve_access(count, 2);
        first_slot = n % space.capacity;
        second_slot = (n + 1) % space.capacity;
    }
    __atomic_store_n(&entries[first_slot], entry(first_port, first_value, kind), __ATOMIC_RELEASE);
    __atomic_store_n(&entries[second_slot], entry(second_port, second_value, kind), __ATOMIC_RELEASE);
}

template <bool kPowerOfTwoCapacity>
bool PORTIO_BACKEND_CALL sim_write(Word first_port, Word second_port, Word bytes) {
    uint32_t* const entries = space.trace;
    uint8_t* const written = reinterpret_cast<uint8_t*>(entries) - portsim::kTraceOffset +
                             portsim::kWrittenOffset;
    const Word first = bytes >> 8, second = bytes & 0xFF;
    __atomic_store_n(written + first_port, static_cast<uint8_t>(first), __ATOMIC_RELAXED);
    __atomic_store_n(written + second_port, static_cast<uint8_t>(second), __ATOMIC_RELAXED);
    record_pair<kPowerOfTwoCapacity>(entries, first_port, first, second_port, second, 'W');
    return true;
}

template <bool kPowerOfTwoCapacity>
Word PORTIO_BACKEND_CALL sim_read(Word first_port, Word second_port) {
    uint32_t* const entries = space.trace;
    const uint8_t* const input = reinterpret_cast<uint8_t*>(entries) - portsim::kTraceOffset +
                                 portsim::kInputOffset;
    const Word first = __atomic_load_n(input + first_port, __ATOMIC_RELAXED);
    const Word second = __atomic_load_n(input + second_port, __ATOMIC_RELAXED);
    record_pair<kPowerOfTwoCapacity>(entries, first_port, first, second_port, second, 'R');
    return first << 8 | second;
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
