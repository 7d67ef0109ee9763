// A second process for the concurrency test: drives the simulated card
// named by PORTIO_SIM with the shared workload.
//   stress_worker ROUNDS ID...   one thread per worker id
#include <cstdlib>
#include <thread>
#include <vector>

#include "entry_points.h"

int main(int argc, char** argv) {
    if (argc < 3 || !std::getenv("PORTIO_SIM")) return 2;
    const unsigned long rounds = std::strtoul(argv[1], nullptr, 10);
    std::vector<std::thread> threads;
    for (int i = 2; i < argc; ++i) {
        const auto id = static_cast<unsigned>(std::strtoul(argv[i], nullptr, 10));
        threads.emplace_back([=] {
            for (unsigned long n = 0; n < rounds; ++n) workload::round(id);
        });
    }
    for (auto& t : threads) t.join();
    return 0;
}
