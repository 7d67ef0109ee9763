// Drives the simulated card named by PORTIO_SIM from a process of its own:
//   sim_hammer CALLS BASE:ID [BASE:ID ...]
// one thread per BASE:ID, each making CALLS times K408_DaHex(BASE, 0,
// 0x0A00 | ID) and K408_DI(BASE).
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "k406.h"

int main(int argc, char** argv) {
    if (argc < 3 || !std::getenv("PORTIO_SIM")) {
        std::fprintf(stderr, "usage: PORTIO_SIM=FILE %s CALLS BASE:ID...\n", argv[0]);
        return 2;
    }
    const long calls = std::strtol(argv[1], nullptr, 10);
    std::vector<std::thread> threads;
    for (int i = 2; i < argc; ++i) {
        char* rest = nullptr;
        const auto base = static_cast<PortAddress>(std::strtoul(argv[i], &rest, 10));
        const auto id = static_cast<uint16_t>(std::strtoul(rest + 1, nullptr, 10));
        threads.emplace_back([=] {
            for (long n = 0; n < calls; ++n) {
                K408_DaHex(base, 0, static_cast<uint16_t>(0x0A00 | id));
                K408_DI(base);
            }
        });
    }
    for (auto& t : threads) t.join();
    return K406_DriverInit() == ErrNone ? 0 : 1;
}
