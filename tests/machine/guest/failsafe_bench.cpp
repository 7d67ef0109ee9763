#include "failsafe_bench.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/io.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "failsafe.h"
#include "k406.h"
#include "k40x.h"
#include "monotonic.h"

namespace machine {
namespace {

void mark(unsigned value) { outb(static_cast<unsigned char>(value), kMarkPort); }

// Channel 0 and the output word: four bytes on a trip, which the host
// finds after each mark.
k40x_arm safe_state(long heartbeat_ms) {
    k40x_arm arm{};
    for (unsigned& code : arm.safe_code) code = K40X_SAFE_KEEP;
    arm.safe_code[0] = 0;
    arm.safe_outputs = 0;
    arm.heartbeat_ms = static_cast<unsigned>(heartbeat_ms);
    return arm;
}

// One request writing channel 0 (high part, then low byte).
k40x_transfer channel_write(unsigned code) {
    k40x_transfer t{};
    t.count = 2;
    t.access[0] = {K40X_ANALOG_HIGH(0), K40X_WRITE, static_cast<uint8_t>(code >> 8), 0};
    t.access[1] = {K40X_ANALOG_LOW(0), K40X_WRITE, static_cast<uint8_t>(code & 0xFF), 0};
    return t;
}

// The child of one repetition: arms, writes, tells the parent, then waits
// for its end (`stop`: stops itself, so the heartbeat runs out).
[[noreturn]] void holder(const char* device, long heartbeat_ms, int ready, bool stop) {
    const int fd = open(device, O_RDWR | O_CLOEXEC);
    const k40x_arm arm = safe_state(heartbeat_ms);
    k40x_transfer write = channel_write(0x800);
    if (fd < 0 || ioctl(fd, K40X_IOC_ARM, &arm) != 0 || ioctl(fd, K40X_IOC_TRANSFER, &write) != 0) {
        std::printf("holder: %s\n", std::strerror(errno));
        _exit(1);
    }
    char byte = 'r';
    if (::write(ready, &byte, 1) != 1) _exit(1);
    if (stop) raise(SIGSTOP);
    for (;;) pause();
}

// Starts a holder; true once it armed and wrote.
bool start_holder(const char* device, long heartbeat_ms, bool stop, pid_t& pid) {
    int ready[2];
    if (pipe(ready) != 0) return false;
    std::fflush(stdout);
    pid = fork();
    if (pid == 0) holder(device, heartbeat_ms, ready[1], stop);
    close(ready[1]);
    char byte;
    const bool armed = pid > 0 && read(ready[0], &byte, 1) == 1;
    close(ready[0]);
    return armed;
}

// Waits for the trip, reaps the holder and clears the card for the next.
bool finish(const char* device, const char* fail_safe, pid_t pid) {
    const bool tripped = failsafe_wait(fail_safe, "tripped") == 0;
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    const int fd = open(device, O_RDWR | O_CLOEXEC);
    const bool cleared = fd >= 0 && ioctl(fd, K40X_IOC_CLEAR) == 0;
    if (fd >= 0) close(fd);
    return tripped && cleared;
}

int repeat(const char* device, const char* fail_safe, long count, long heartbeat_ms, bool stop) {
    if (ioperm(kMarkPort, 1, 1) != 0) return std::printf("ioperm: %s\n", std::strerror(errno)), 1;
    for (long i = 0; i < count; ++i) {
        pid_t pid = -1;
        // The last repetition's line out of the serial port first, so that
        // its interrupts do not fall inside this one's times.
        std::fflush(stdout);
        tcdrain(STDOUT_FILENO);
        mark(kMarkStart);
        if (!start_holder(device, heartbeat_ms, stop, pid)) return std::printf("repetition %ld: no holder\n", i), 1;
        if (!stop) {
            mark(kMarkKill);
            kill(pid, SIGKILL);
        }
        if (!finish(device, fail_safe, pid)) return std::printf("repetition %ld: no trip\n", i), 1;
    }
    return 0;
}

}  // namespace

int failsafe_bench_kill(const char* device, const char* fail_safe, long count) {
    return repeat(device, fail_safe, count, 0, false);
}

int failsafe_bench_stop(const char* device, const char* fail_safe, long count, long heartbeat_ms) {
    return repeat(device, fail_safe, count, heartbeat_ms, true);
}

int failsafe_bench_writes(const char* device, const char* path, long count, long heartbeat_ms) {
    const bool library = std::strcmp(path, "library") == 0;
    if (library && K406_DriverInit() != ErrNone) return std::printf("K406_DriverInit failed\n"), 1;
    const int fd = open(device, O_RDWR | O_CLOEXEC);
    if (fd < 0) return std::printf("open %s: %s\n", device, std::strerror(errno)), 1;
    const k40x_arm arm = safe_state(heartbeat_ms);
    if (heartbeat_ms && ioctl(fd, K40X_IOC_ARM, &arm) != 0)
        return std::printf("arm: %s\n", std::strerror(errno)), 1;
    std::vector<long long> took(static_cast<size_t>(count));
    bool failed = false;
    for (long i = 0; i < count; ++i) {
        const unsigned code = static_cast<unsigned>(i) & K40X_CODE_MAX;
        k40x_transfer request = channel_write(code);
        const long long begin = monotonic_ns();
        if (library) failed |= K406_DaHex(0x300, 0, static_cast<uint16_t>(code)) != ErrNone;
        else failed |= ioctl(fd, K40X_IOC_TRANSFER, &request) != 0;
        took[static_cast<size_t>(i)] = monotonic_ns() - begin;
    }
    if (heartbeat_ms && ioctl(fd, K40X_IOC_DISARM) != 0) failed = true;
    close(fd);
    std::sort(took.begin(), took.end());
    const auto at = [&](double share) { return took[static_cast<size_t>(share * static_cast<double>(count - 1))]; };
    std::printf("writes %ld: median %lld ns, p99 %lld ns, max %lld ns%s\n", count, at(0.5), at(0.99),
                took.back(), failed ? ", some failed" : "");
    return failed ? 1 : 0;
}

}  // namespace machine
