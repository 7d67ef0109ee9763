#include "backend.h"

#if defined(__x86_64__) || defined(__i386__)
#include <sys/io.h>

namespace portio {
namespace {

// Port permission belongs to a thread on Linux, so each thread takes it on
// its own first access; a thread refused it has no port access.
enum class Permission : uint8_t { Unknown, Granted, Refused };
thread_local Permission permission = Permission::Unknown;

bool take_permission() {
    permission = ioperm(0, 65536, 1) == 0 ? Permission::Granted : Permission::Refused;
    return permission == Permission::Granted;
}

inline bool permitted() {
    if (__builtin_expect(permission == Permission::Granted, 1)) return true;
    return permission == Permission::Unknown && take_permission();
}

inline void out_byte(Word address, Word value) {
    __asm__ volatile("outb %b0, %w1"
                     :
                     : "a"(static_cast<uint8_t>(value)), "Nd"(static_cast<uint16_t>(address)));
}

inline Word in_byte(Word address) {
    uint8_t value;
    __asm__ volatile("inb %w1, %b0" : "=a"(value) : "Nd"(static_cast<uint16_t>(address)));
    return value;
}

bool PORTIO_BACKEND_CALL direct_write(Word first_port, Word second_port, Word bytes) {
    if (!permitted()) return true;
    out_byte(first_port, bytes >> 8);
    out_byte(second_port, bytes);
    return true;
}

Word PORTIO_BACKEND_CALL direct_read(Word first_port, Word second_port) {
    if (!permitted()) return 0xFFFF;
    const Word first = in_byte(first_port);
    return first << 8 | in_byte(second_port);
}

}  // namespace

const Backend direct_backend = {direct_write, direct_read, true, "direct"};

bool open_direct() noexcept { return take_permission(); }

}  // namespace portio

#else  // no port instructions on this processor

namespace portio {
const Backend direct_backend = {nullptr, nullptr, false, "direct"};
bool open_direct() noexcept { return false; }
}  // namespace portio

#endif
