#include "flip_timer.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "monotonic.h"

namespace machine {
namespace {

}  // namespace

int flip_every(const char* port, const char* period_us, const char* count) {
    const off_t address = static_cast<off_t>(std::strtoul(port, nullptr, 0));
    const long long period = std::strtoll(period_us, nullptr, 10) * 1000;
    const long flips = std::strtol(count, nullptr, 10);
    const int fd = open("/dev/port", O_WRONLY | O_CLOEXEC);
    if (fd < 0 || period <= 0) return std::printf("open /dev/port: %s\n", std::strerror(errno)), 1;
    const long long start = monotonic_ns();
    long long deadline = start + period, last = 0, shortest = -1;
    long late = 0;
    for (long i = 0; i < flips; ++i) {
        const timespec at{static_cast<time_t>(deadline / 1'000'000'000), static_cast<long>(deadline % 1'000'000'000)};
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr) == EINTR) {
        }
        const unsigned char value = i % 2 == 0 ? 1 : 0;
        if (pwrite(fd, &value, 1, address) != 1) return std::printf("write: %s\n", std::strerror(errno)), 1;
        const long long written = monotonic_ns();
        if (written - deadline > period / 2) ++late;
        if (i > 0 && (shortest < 0 || written - last < shortest)) shortest = written - last;
        last = written;
        // Never closer than a period: after a late wake the next flip waits a
        // whole period, so that no two flips come faster than the rate asked.
        deadline = written - deadline > 0 ? written + period : deadline + period;
    }
    close(fd);
    std::printf("flips %ld every %lld us, shortest gap %lld us, late %ld, took %lld us\n", flips, period / 1000,
                shortest / 1000, late, (last - start) / 1000);
    return 0;
}

}  // namespace machine
