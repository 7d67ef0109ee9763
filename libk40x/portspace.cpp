// A simulated port space file through the port layer's own reader, and a
// card's decoded state through the card model's.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "card_state.h"
#include "family_of.h"
#include "k40x/k40x.h"
#include "simcard.h"
#include "status.h"

// The opaque handle the C interface hands out: one simulated card, made by k40x_portspace_open and
// freed by k40x_portspace_close.
struct k40x_portspace {
    portsim::SimCard sim;
};

namespace {

// The layout version a file states, for the message refusing it.
uint32_t version_in(const char* path) {
    // The four bytes at kVersionOffset are read little-endian. For example, bytes 01 02 00 00 give
    // 0x0201, which is 513. If the file cannot be opened, the bytes stay zero and the version
    // reads 0.
    uint8_t bytes[4] = {};
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        if (pread(fd, bytes, sizeof bytes, portsim::kVersionOffset) != sizeof bytes) bytes[0] = 0;
        close(fd);
    }
    return uint32_t{bytes[0]} | uint32_t{bytes[1]} << 8 | uint32_t{bytes[2]} << 16 |
           uint32_t{bytes[3]} << 24;
}

// Turns a failed open into a C status code plus a message that starts with the file's path. Open,
// create and map failures become K40X_ERR_SYSTEM and keep the errno that caused them; every other
// status becomes K40X_ERR_PORT_SPACE.
int refuse(const char* path, portsim::OpenStatus status, bool create) {
    using portsim::OpenStatus;
    const std::string file = path;
    switch (status) {
        case OpenStatus::CannotOpen:
        case OpenStatus::CannotCreate:
        case OpenStatus::CannotMap: {
            // errno is saved before the message is built, because building the strings can change
            // it. It is put back so the caller sees the original cause, such as ENOENT for a
            // missing directory.
            const int error = errno;
            libk40x::fail(K40X_ERR_SYSTEM, file + ": " + portsim::describe(status) + ": " +
                                               std::strerror(error));
            errno = error;
            return K40X_ERR_SYSTEM;
        }
        case OpenStatus::BadVersion:
            return libk40x::fail(K40X_ERR_PORT_SPACE, file + ": unsupported layout version " +
                                                          std::to_string(version_in(path)));
        // A zero-length file opened without create gets its own message. A file that is too small
        // in any other way falls through to the generic description.
        case OpenStatus::TooSmall: {
            struct stat st {};
            if (!create && stat(path, &st) == 0 && st.st_size == 0)
                return libk40x::fail(K40X_ERR_PORT_SPACE, file + ": the file is empty");
            break;
        }
        default: break;
    }
    return libk40x::fail(K40X_ERR_PORT_SPACE, file + ": " + portsim::describe(status));
}

}  // namespace

extern "C" {

int k40x_portspace_open(const char* path, int create, k40x_portspace** out) {
    if (!path || !out) return K40X_ERR_ARGUMENT;
    // nothrow new lets an allocation failure become a status code instead of an exception crossing
    // the C boundary.
    auto* space = new (std::nothrow) k40x_portspace;
    if (!space) return libk40x::fail(K40X_ERR_SYSTEM, "out of memory");
    space->sim = portsim::SimCard(path, create ? portsim::Create::IfMissing : portsim::Create::No);
    if (!space->sim.is_open()) {
        // errno and the status are taken before the delete, because destroying the card may change
        // errno.
        const int error = errno;
        const portsim::OpenStatus status = space->sim.status();
        delete space;
        errno = error;
        return refuse(path, status, create != 0);
    }
    *out = space;
    return K40X_OK;
}

void k40x_portspace_close(k40x_portspace* space) { delete space; }

uint32_t k40x_portspace_default_capacity(void) { return portsim::kDefaultCapacity; }

size_t k40x_portspace_trace_offset(void) { return portsim::kTraceOffset; }

size_t k40x_portspace_file_size(uint32_t capacity) { return portsim::file_size(capacity); }

// Like the accessors that follow, this assumes space came from a successful k40x_portspace_open;
// none of them checks for null.
uint32_t k40x_portspace_capacity(const k40x_portspace* space) { return space->sim.capacity(); }

uint64_t k40x_portspace_access_count(const k40x_portspace* space) {
    return space->sim.access_count();
}

uint8_t k40x_portspace_written(const k40x_portspace* space, uint16_t port) {
    return space->sim.written(port);
}

uint8_t k40x_portspace_input(const k40x_portspace* space, uint16_t port) {
    return space->sim.input(port);
}

void k40x_portspace_set_input(k40x_portspace* space, uint16_t port, uint8_t value) {
    space->sim.set_input(port, value);
}

size_t k40x_portspace_trace(const k40x_portspace* space, uint64_t since, struct k40x_access* out,
                            size_t max, uint64_t* next) {
    const portsim::Mapping& m = space->sim.mapping();
    const uint64_t end = portsim::load_count(m);
    // The trace is a ring that holds only the last capacity accesses, so older numbers are
    // skipped. With capacity 1024 and a count of 5000, since 100 starts at 3976 and since 4500
    // starts at 4500.
    uint64_t number = std::max(since, end > m.capacity ? end - m.capacity : 0);
    size_t stored = 0;
    // Copying stops at the newest access or at max entries. *next is then where a later call
    // resumes, which equals end once everything was copied.
    for (; number < end && stored < max; ++number, ++stored) {
        const portsim::TraceEntry e = portsim::load_entry(m, number);
        out[stored] = {number, e.port, e.value, e.kind};
    }
    if (next) *next = number;
    return stored;
}

void k40x_portspace_reset(k40x_portspace* space) {
    const portsim::Mapping& m = space->sim.mapping();
    // Zeroes everything from the written area to the end of the mapping. The count is then stored
    // with release order, so a reader that loads it with acquire also sees the cleared bytes.
    std::memset(m.written, 0, m.size - portsim::kWrittenOffset);
    __atomic_store_n(m.count, uint64_t{0}, __ATOMIC_RELEASE);
}

int k40x_portspace_card(const k40x_portspace* space, int family, uint16_t base,
                        struct k40x_card_state* out) {
    card::Family f;
    if (!libk40x::family_of(family, f) || !out) return K40X_ERR_ARGUMENT;
    const card::CardState state = card::read_card(space->sim, f, base);
    // out->codes must have room for every code the card state holds.
    std::copy(state.codes.begin(), state.codes.end(), out->codes);
    out->outputs = state.outputs;
    out->inputs = state.inputs;
    return K40X_OK;
}

int k40x_portspace_set_inputs(k40x_portspace* space, int family, uint16_t base, uint16_t word) {
    card::Family f;
    if (!libk40x::family_of(family, f)) return K40X_ERR_ARGUMENT;
    card::set_inputs(space->sim, f, base, word);
    return K40X_OK;
}

}  // extern "C"
