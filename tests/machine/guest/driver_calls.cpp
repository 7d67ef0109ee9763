#include "driver_calls.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/io.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>

#include "calls.h"
#include "k406.h"
#include "k408.h"
#include "uapi/k40x.h"
#include "versioned_symbols.h"

namespace {

void first_thread_calls() {
    SHOW_RESULT(K406_DriverInit());
    SHOW_RESULT(K408_DriverInit());
    SHOW_RESULT(K406_DaHex(0x300, 0, 0x1ABC));
    SHOW_RESULT(K406_DaHex(0x300, 5, 0x0123));
    SHOW_RESULT(K406_DaHex(0x300, 6, 0x123));
    SHOW_RESULT(K406_DaFloat(0x300, 5, 0, 3.5f));
    SHOW_RESULT(K406_DaFloat(0x300, 0, 4, 1.0f));
    SHOW_DONE(K406_DO(0x300, 0x8001));
    SHOW_WORD(K406_DI(0x300));
    SHOW_RESULT(K408_DaHex(0x2C0, 7, 0x0FFF));
    SHOW_RESULT(K408_DaHex(0x2C0, 8, 0x0FFF));
    SHOW_RESULT(K408_DaFloat(0x2C0, 3, 2, 2.5f));
    SHOW_RESULT(K408_DaFloat(0x2C0, 6, 0, -1.0f));
    SHOW_RESULT(K408_DaFloat(0x2C0, 1, 0xFFFF, 1.0f));
    SHOW_DONE(dual_K408_DO(0x2C0, 0x1234));
    SHOW_WORD(dual_K408_DI(0x2C0));
    SHOW_DONE(K408_DA(0x2C0, 2, 0x0FFF));
    SHOW_DONE(K408_DA(0x2C0, 8, 0x0123));
    SHOW_DONE(legacy_K408_DO(0x2C0, 0x1234));
    SHOW_WORD(legacy_K408_DI(0x2C0));
    SHOW_DONE(K406_DriverClose());
    SHOW_DONE(K408_DriverClose());
}

void second_thread_calls() {
    SHOW_RESULT(K408_DaHex(0x2C0, 1, 0x0456));
    SHOW_WORD(K406_DI(0x300));
    SHOW_DONE(legacy_K408_DO(0x2C0, 0x00FF));
}

double now_ns() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) * 1e9 + static_cast<double>(t.tv_nsec);
}

}  // namespace

namespace machine {

// The second thread exists before the process's first access, so it opens
// nothing the first thread opened for it by chance of timing: both use the
// device files the process keeps open.
int run_calls_on_both_cards() { return run_in_two_threads(first_thread_calls, second_thread_calls); }

int run_calls_beside_the_cards() {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    SHOW_RESULT(K406_DriverInit());
    // No card at 0x200: nothing reaches the bus.
    SHOW_RESULT(K406_DaHex(0x200, 0, 0x0ABC));
    SHOW_DONE(K406_DO(0x200, 0xBEEF));
    SHOW_WORD(K406_DI(0x200));
    SHOW_RESULT(K408_DaHex(0x200, 7, 0x0FFF));
    SHOW_WORD(dual_K408_DI(0x200));
    SHOW_DONE(K408_DA(0x200, 1, 0x0456));
    SHOW_WORD(legacy_K408_DI(0x200));
    SHOW_RESULT(K406_DaHex(0xFFFF, 0, 0x0ABC));
    // One register in the K408's window, the other just past it or just
    // before it: only that one reaches the bus.
    SHOW_RESULT(K406_DaHex(0x2D1, 0, 0x0ABC));
    SHOW_WORD(K406_DI(0x2C3));
    SHOW_RESULT(K406_DaHex(0x2BF, 0, 0x0123));
    return 0;
}

int hammer_one_channel(long count) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    int start[2];
    if (pipe(start) != 0) return 1;
    // Each child's code, so the host can tell whose two bytes it sees.
    const uint16_t codes[2] = {0x0A55, 0x05AA};
    pid_t children[2];
    for (int c = 0; c < 2; ++c) {
        children[c] = fork();
        if (children[c] < 0) return 1;
        if (children[c] == 0) {
            close(start[1]);
            // One processor each, so the two really run at the same time.
            cpu_set_t cpu;
            CPU_ZERO(&cpu);
            CPU_SET(c, &cpu);
            if (sched_setaffinity(0, sizeof cpu, &cpu) != 0) _exit(4);
            char go;
            // Both wait here until the parent closes the pipe's other end.
            if (read(start[0], &go, 1) != 0) _exit(3);
            if (K408_DriverInit() != ErrNone) _exit(2);
            for (long i = 0; i < count; ++i)
                if (K408_DaHex(0x2C0, 3, codes[c]) != ErrNone) _exit(1);
            _exit(0);
        }
    }
    close(start[0]);
    close(start[1]);
    int failures = 0;
    for (const pid_t child : children) {
        int status = 0;
        if (waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
            ++failures;
    }
    std::printf("hammered: %ld calls in each of 2 processes, %d failed\n", count, failures);
    return failures == 0 ? 0 : 1;
}

int time_calls(long count) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const ResultCode init = K408_DriverInit();
    double begin = now_ns();
    for (long i = 0; i < count; ++i) K408_DaHex(0x2C0, 3, static_cast<uint16_t>(i & 0x0FFF));
    const double write_ns = (now_ns() - begin) / static_cast<double>(count);
    begin = now_ns();
    unsigned sink = 0;
    for (long i = 0; i < count; ++i) sink += K406_DI(0x2C0);
    const double read_ns = (now_ns() - begin) / static_cast<double>(count);
    // The floor under any path that enters the kernel: a system call that
    // does nothing.
    begin = now_ns();
    for (long i = 0; i < count; ++i) sink += static_cast<unsigned>(syscall(SYS_getppid));
    const double syscall_ns = (now_ns() - begin) / static_cast<double>(count);
    // The driver's own part: the same two writes as one request, without
    // the library. Only where the port instructions are refused and the
    // card's file opens, as on the library's driver path.
    double request_ns = 0;
    const bool instructions = ioperm(0, 1, 1) == 0;
    const int fd = instructions ? -1 : open("/dev/k40x-2c0", O_RDWR | O_CLOEXEC);
    if (fd >= 0) {
        k40x_transfer request{};
        request.count = 2;
        request.access[0] = {6, K40X_WRITE, 0x0B, 0};
        request.access[1] = {7, K40X_WRITE, 0xFF, 0};
        begin = now_ns();
        for (long i = 0; i < count; ++i) sink += static_cast<unsigned>(ioctl(fd, K40X_IOC_TRANSFER, &request));
        request_ns = (now_ns() - begin) / static_cast<double>(count);
        close(fd);
    }
    std::printf("init %u, %ld calls each: K408_DaHex %.0f ns, K406_DI %.0f ns, getppid %.0f ns,"
                " driver request %.0f ns (sum %u)\n",
                unsigned{init}, count, write_ns, read_ns, syscall_ns, request_ns, sink);
    return init == ErrNone ? 0 : 1;
}

}  // namespace machine
