#include "simfile.h"

#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace portsim {
namespace {

uint32_t read_le32(const uint8_t* p) {
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

void write_le32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// Lays out an empty file. The magic goes last, so that a reader that does
// not take the lock never sees a valid magic on a half-made file.
bool lay_out(int fd) {
    if (ftruncate(fd, static_cast<off_t>(file_size(kDefaultCapacity))) != 0) return false;
    uint8_t header[64] = {};
    write_le32(header + kVersionOffset, kLayoutVersion);
    write_le32(header + kCapacityOffset, kDefaultCapacity);
    if (pwrite(fd, header + 8, sizeof header - 8, 8) != static_cast<ssize_t>(sizeof header - 8))
        return false;
    return pwrite(fd, kMagic, sizeof kMagic, 0) == static_cast<ssize_t>(sizeof kMagic);
}

// Checks the header of an open file and returns the size its trace needs.
OpenStatus check_header(int fd, uint32_t* capacity, size_t* size) {
    struct stat st {};
    if (fstat(fd, &st) != 0) return OpenStatus::CannotOpen;
    const auto actual = static_cast<uint64_t>(st.st_size);
    if (actual < kTraceOffset) return OpenStatus::TooSmall;
    uint8_t header[16];
    if (pread(fd, header, sizeof header, 0) != static_cast<ssize_t>(sizeof header))
        return OpenStatus::TooSmall;
    if (std::memcmp(header, kMagic, sizeof kMagic) != 0) return OpenStatus::NotSimFile;
    if (read_le32(header + kVersionOffset) != kLayoutVersion) return OpenStatus::BadVersion;
    *capacity = read_le32(header + kCapacityOffset);
    if (*capacity == 0) return OpenStatus::BadCapacity;
    *size = file_size(*capacity);
    if (actual < *size) return OpenStatus::TooSmall;
    return OpenStatus::Ok;
}

OpenStatus open_locked(int fd, Create create, Mapping* out) {
    struct stat st {};
    if (fstat(fd, &st) != 0) return OpenStatus::CannotOpen;
    if (st.st_size == 0) {
        if (create == Create::No) return OpenStatus::TooSmall;
        if (!lay_out(fd)) return OpenStatus::CannotCreate;
    }
    uint32_t capacity = 0;
    size_t size = 0;
    if (const OpenStatus s = check_header(fd, &capacity, &size); s != OpenStatus::Ok) return s;
    void* base = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (base == MAP_FAILED) return OpenStatus::CannotMap;
    auto* bytes = static_cast<uint8_t*>(base);
    out->base = bytes;
    out->size = size;
    out->capacity = capacity;
    out->slot_mask = (capacity & (capacity - 1)) == 0 ? capacity - 1 : 0;
    out->written = bytes + kWrittenOffset;
    out->input = bytes + kInputOffset;
    out->count = reinterpret_cast<uint64_t*>(bytes + kCountOffset);
    out->trace = reinterpret_cast<uint32_t*>(bytes + kTraceOffset);
    return OpenStatus::Ok;
}

}  // namespace

OpenStatus open_file(const char* path, Create create, Mapping* out) noexcept {
    *out = Mapping{};
    const int flags = O_RDWR | O_CLOEXEC | (create == Create::IfMissing ? O_CREAT : 0);
    const int fd = open(path, flags, 0666);
    if (fd < 0) return OpenStatus::CannotOpen;
    // Exclusive while a creator may lay the file out; shared is enough to map.
    flock(fd, create == Create::IfMissing ? LOCK_EX : LOCK_SH);
    const OpenStatus status = open_locked(fd, create, out);
    // Unlock explicitly: the mapping keeps the open file, and with it the
    // lock, alive after close().
    flock(fd, LOCK_UN);
    close(fd);
    return status;
}

void close_file(Mapping* m) noexcept {
    if (m->base) munmap(m->base, m->size);
    *m = Mapping{};
}

const char* describe(OpenStatus status) noexcept {
    switch (status) {
        case OpenStatus::Ok: return "ok";
        case OpenStatus::CannotOpen: return "cannot open the file";
        case OpenStatus::CannotCreate: return "cannot create the file";
        case OpenStatus::TooSmall: return "the file is truncated (shorter than its layout)";
        case OpenStatus::NotSimFile: return "not a simulated port space (no PORTSIM1 magic)";
        case OpenStatus::BadVersion: return "unsupported layout version";
        case OpenStatus::BadCapacity: return "trace capacity is 0";
        case OpenStatus::CannotMap: return "cannot map the file";
    }
    return "unknown error";
}

}  // namespace portsim
