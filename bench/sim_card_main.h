// Benchmark mains run on a simulated card: PORTIO_SIM is pointed at a fresh
// temporary file before the first library call (the port backend is chosen
// once per process), unless the caller names one.
#ifndef BENCH_SIM_CARD_MAIN_H
#define BENCH_SIM_CARD_MAIN_H

#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

inline std::string use_simulated_card() {
    if (const char* named = getenv("PORTIO_SIM"); named && *named) return {};
    std::string path = "/tmp/k40x-bench-XXXXXX";
    const int fd = mkstemp(path.data());
    if (fd < 0) exit(2);
    close(fd);
    setenv("PORTIO_SIM", path.c_str(), 1);
    return path;  // to remove at the end
}

#endif
