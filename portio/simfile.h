// The simulated port space file ("PORTSIM1"): its fixed layout, and opening,
// creating and validating it. Shared by the port layer's simulated backend
// and by every tool and test that reads or drives a simulated card, so the
// layout lives in one place.
//
// Layout, all integers little-endian:
//   0      8      magic "PORTSIM1"
//   8      4      layout version, 1
//   12     4      trace capacity C, in entries
//   16     8      access count, updated atomically (on 32-bit x86, the low
//                 half atomically and then the carry: see reserve_access_low)
//   24     40     reserved, zero
//   64     65536  written plane: last byte written to each port
//   65600  65536  input plane: the byte a read of each port returns
//   131136 4*C    trace: access n is entry n mod C: port (16 bits), value, kind 'W'/'R'
#ifndef PORTIO_SIMFILE_H
#define PORTIO_SIMFILE_H

#include <bit>
#include <cstddef>
#include <cstdint>

namespace portsim {

inline constexpr char kMagic[8] = {'P', 'O', 'R', 'T', 'S', 'I', 'M', '1'};
inline constexpr uint32_t kLayoutVersion = 1;
inline constexpr uint32_t kDefaultCapacity = 65536;
inline constexpr size_t kVersionOffset = 8;
inline constexpr size_t kCapacityOffset = 12;
inline constexpr size_t kCountOffset = 16;
inline constexpr size_t kWrittenOffset = 64;
inline constexpr size_t kInputOffset = kWrittenOffset + 65536;
inline constexpr size_t kTraceOffset = kInputOffset + 65536;

inline constexpr size_t file_size(uint32_t capacity) {
    return kTraceOffset + 4 * size_t{capacity};
}

// One trace entry as stored: port in bytes 0-1, value in byte 2, kind in byte 3.
struct TraceEntry {
    uint16_t port;
    uint8_t value;
    char kind;  // 'W' or 'R'
};

inline uint32_t to_little(uint32_t v) {
    if constexpr (std::endian::native == std::endian::little) return v;
    return __builtin_bswap32(v);
}

inline uint32_t pack_entry(uint16_t port, uint8_t value, char kind) {
    return to_little(uint32_t{port} | uint32_t{value} << 16 |
                     uint32_t{static_cast<uint8_t>(kind)} << 24);
}

inline TraceEntry unpack_entry(uint32_t stored) {
    const uint32_t v = to_little(stored);
    return {static_cast<uint16_t>(v), static_cast<uint8_t>(v >> 16),
            static_cast<char>(v >> 24)};
}

// A mapped simulated port space. The pointers alias the shared mapping;
// other processes change it at any time, so access it through the atomic
// helpers below.
struct Mapping {
    uint8_t* base = nullptr;
    size_t size = 0;
    uint32_t capacity = 0;
    uint32_t slot_mask = 0;  // capacity - 1 when the capacity is a power of two, else 0
    uint8_t* written = nullptr;
    uint8_t* input = nullptr;
    uint64_t* count = nullptr;
    uint32_t* trace = nullptr;
};

enum class OpenStatus {
    Ok,
    CannotOpen,     // open(2) failed (missing and not created, no rights, ...)
    CannotCreate,   // the file was empty and could not be laid out
    TooSmall,       // shorter than the header or than its trace needs
    NotSimFile,     // wrong magic
    BadVersion,     // layout version other than 1
    BadCapacity,    // capacity 0
    CannotMap,      // mmap(2) failed
};

enum class Create { No, IfMissing };

// Opens (and with Create::IfMissing creates and lays out) the file at path and
// maps it shared, read-write. An empty file counts as missing. Concurrent
// creators are serialised with flock(2). Never throws; on failure `out` is
// left empty. The length is checked here, once: a file shrunk later, while
// mapped, makes every access past its new end fault (SIGBUS) in every
// process using it, which no library can undo; growing it is harmless.
OpenStatus open_file(const char* path, Create create, Mapping* out) noexcept;

// Unmaps; safe on an empty mapping.
void close_file(Mapping* m) noexcept;

// Plain words for a status, for messages to users.
const char* describe(OpenStatus status) noexcept;

// Access count, read atomically.
inline uint64_t load_count(const Mapping& m) {
    const uint64_t v = __atomic_load_n(m.count, __ATOMIC_ACQUIRE);
    if constexpr (std::endian::native == std::endian::little) return v;
    return __builtin_bswap64(v);
}

// Reserves the next `accesses` trace slots, consecutive, and returns the
// first one's access number.
inline uint64_t reserve_access(uint64_t* count, uint32_t accesses = 1) {
    if constexpr (std::endian::native == std::endian::little) {
        return __atomic_fetch_add(count, accesses, __ATOMIC_RELAXED);
    } else {
        uint64_t seen = __atomic_load_n(count, __ATOMIC_RELAXED);
        while (!__atomic_compare_exchange_n(count, &seen,
                                            __builtin_bswap64(__builtin_bswap64(seen) + accesses),
                                            true, __ATOMIC_RELAXED, __ATOMIC_RELAXED)) {
        }
        return __builtin_bswap64(seen);
    }
}

inline uint64_t reserve_access(const Mapping& m) { return reserve_access(m.count); }

// As reserve_access, but returns only the low 32 bits of the access number,
// all that a power-of-two capacity's slot depends on. 32-bit x86 has no
// 64-bit atomic add, only a compare-exchange loop costing more than the
// rest of an access; there the low half is added to alone and the carry
// follows it into the high half. No access is lost or numbered twice, but
// once every 2^32 accesses a reader may see the count 2^32 short for the
// moment between the two adds.
inline uint32_t reserve_access_low(uint64_t* count, uint32_t accesses) {
#if defined(__i386__)
    static_assert(std::endian::native == std::endian::little);
    uint32_t* const halves = reinterpret_cast<uint32_t*>(count);
    const uint32_t low = __atomic_fetch_add(&halves[0], accesses, __ATOMIC_RELAXED);
    if (low > UINT32_MAX - accesses) [[unlikely]]  // the low half wrapped
        __atomic_fetch_add(&halves[1], 1, __ATOMIC_RELAXED);
    return low;
#else
    return static_cast<uint32_t>(reserve_access(count, accesses));
#endif
}

// The trace slot of an access: a mask for a power-of-two capacity (every
// file the library creates), a division only for other capacities.
inline uint64_t trace_slot(const Mapping& m, uint64_t access_number) {
    return m.slot_mask != 0 ? access_number & m.slot_mask : access_number % m.capacity;
}

// Records one access in the trace; one 32-bit store, so never torn.
inline void record(const Mapping& m, uint16_t port, uint8_t value, char kind) {
    const uint64_t n = reserve_access(m);
    __atomic_store_n(&m.trace[trace_slot(m, n)], pack_entry(port, value, kind), __ATOMIC_RELEASE);
}

inline TraceEntry load_entry(const Mapping& m, uint64_t access_number) {
    return unpack_entry(__atomic_load_n(&m.trace[trace_slot(m, access_number)],
                                        __ATOMIC_ACQUIRE));
}

inline uint8_t load_byte(const uint8_t* plane, uint16_t port) {
    return __atomic_load_n(&plane[port], __ATOMIC_RELAXED);
}

inline void store_byte(uint8_t* plane, uint16_t port, uint8_t value) {
    __atomic_store_n(&plane[port], value, __ATOMIC_RELAXED);
}

}  // namespace portsim

#endif
