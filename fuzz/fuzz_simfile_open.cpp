// Opening a simulated port space file of any content and length, then
// using it as a card: truncated, foreign, wrong version or capacity, and
// grown while mapped. Input: up to 64 header bytes, a 4-byte little-endian
// file length (masked to 512 KiB; the rest of the file is zero), then
// operation bytes.
//
// Not covered, by decision: shrinking a file while it is mapped. Every
// process that maps it then faults (SIGBUS) on its next access past the new
// end; a library cannot recover from that without owning the process's
// signal handling, so opening checks the length and the file must not be
// shrunk while in use (the README says so).
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "simcard.h"

namespace {

const std::string& scratch_path() {
    static const std::string path = [] {
        char name[] = "/tmp/k40x-fuzz-simfile-XXXXXX";
        const int fd = mkstemp(name);
        if (fd < 0) std::abort();
        close(fd);
        return std::string(name);
    }();
    return path;
}

bool make_file(const uint8_t* data, size_t size) {
    uint8_t header[64] = {};
    std::memcpy(header, data, size < 64 ? size : 64);
    uint32_t length = 0;
    for (size_t i = 0; i < 4 && 64 + i < size; ++i) length |= uint32_t{data[64 + i]} << (8 * i);
    length &= 0x7FFFF;
    const int fd = open(scratch_path().c_str(), O_RDWR | O_TRUNC);
    if (fd < 0) return false;
    const bool ok = ftruncate(fd, length) == 0 &&
                    pwrite(fd, header, length < 64 ? length : 64, 0) >= 0;
    close(fd);
    return ok;
}

void use(portsim::SimCard& card, const uint8_t* ops, size_t count) {
    uint64_t mark = card.access_count();
    for (size_t i = 0; i + 1 < count; i += 2) {
        const auto port = static_cast<uint16_t>(ops[i + 1] * 257u);
        switch (ops[i] % 4) {
            case 0:
                portsim::record(card.mapping(), port, ops[i + 1], 'W');
                break;
            case 1:
                card.set_input(port, ops[i + 1]);
                if (card.input(port) != ops[i + 1]) std::abort();
                break;
            case 2: {  // grow the file while mapped: accesses must go on
                const int fd = open(scratch_path().c_str(), O_RDWR);
                if (fd >= 0) {
                    const off_t end = lseek(fd, 0, SEEK_END);
                    (void)!ftruncate(fd, end + 4096 * (ops[i + 1] % 4 + 1));
                    close(fd);
                }
                break;
            }
            default:
                for (const portsim::TraceEntry& e : card.accesses_since(mark)) {
                    if (e.kind != 'W' && e.kind != 'R' && e.kind != 0) std::abort();
                }
                mark = card.access_count();
                break;
        }
        (void)card.written(port);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!make_file(data, size)) return 0;
    portsim::SimCard card(scratch_path(), portsim::Create::No);
    if (!card.is_open()) {
        if (card.status() == portsim::OpenStatus::Ok) std::abort();
        if (std::strlen(portsim::describe(card.status())) == 0) std::abort();
        return 0;
    }
    if (card.capacity() == 0) std::abort();
    if (size > 68) use(card, data + 68, size - 68);
    return 0;
}
