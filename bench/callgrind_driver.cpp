// Calls one hardware entry point of a library N times, for instruction
// counting under callgrind (scripts/bench-callgrind):
//   callgrind_driver LIBRARY SYMBOL N
// The library is loaded with dlopen, so a run holds only that library's
// SYMBOL; PORTIO_SIM must name a simulated card file.
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "k406.h"

namespace {

using DaFloat = ResultCode (*)(PortAddress, uint16_t, ConfigCode, float);
using DaHex = ResultCode (*)(PortAddress, uint16_t, uint16_t);
using LegacyDa = void (*)(PortAddress, uint16_t, uint16_t);
using Do = void (*)(PortAddress, OutputWord);
using Di = InputWord (*)(PortAddress);

bool ends_with(const char* s, const char* suffix) {
    const size_t n = std::strlen(s), m = std::strlen(suffix);
    return n >= m && std::strcmp(s + n - m, suffix) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4 || !std::getenv("PORTIO_SIM")) {
        std::fprintf(stderr, "usage: PORTIO_SIM=FILE %s LIBRARY SYMBOL N\n", argv[0]);
        return 2;
    }
    void* library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    void* entry = library ? dlsym(library, argv[2]) : nullptr;
    if (!entry) {
        std::fprintf(stderr, "%s\n", dlerror());
        return 2;
    }
    const long n = std::strtol(argv[3], nullptr, 10);
    const char* symbol = argv[2];
    unsigned sink = 0;
    for (long i = 0; i < n; ++i) {
        // Valid arguments, varied a little so nothing is constant-folded.
        const auto base = static_cast<PortAddress>(0x2C0 + (i & 0x100));
        if (ends_with(symbol, "DaFloat")) {
            sink += reinterpret_cast<DaFloat>(entry)(base, 3, static_cast<ConfigCode>(i & 3), 2.5f);
        } else if (ends_with(symbol, "DaHex")) {
            sink += reinterpret_cast<DaHex>(entry)(base, 3, static_cast<uint16_t>(i));
        } else if (ends_with(symbol, "_DA")) {
            reinterpret_cast<LegacyDa>(entry)(base, 3, static_cast<uint16_t>(i));
        } else if (ends_with(symbol, "_DO")) {
            reinterpret_cast<Do>(entry)(base, static_cast<OutputWord>(i));
        } else if (ends_with(symbol, "_DI")) {
            sink += reinterpret_cast<Di>(entry)(base);
        } else {
            std::fprintf(stderr, "not a hardware entry point: %s\n", symbol);
            return 2;
        }
    }
    return sink == 0xFFFFFFFFu ? 1 : 0;
}
