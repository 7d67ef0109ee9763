#include "signal_hammer.h"

#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include "k408.h"
#include "versioned_symbols.h"

namespace machine {
namespace {

volatile sig_atomic_t signals_caught = 0;

void count_signal(int) { signals_caught = signals_caught + 1; }

// A child: waits for the start, then writes `code` count times. Exit 5
// when it should have been signalled and was not.
[[noreturn]] void hammer(int cpu_index, int start_fd, uint16_t code, long count, bool signalled) {
    cpu_set_t cpu;
    CPU_ZERO(&cpu);
    CPU_SET(cpu_index, &cpu);
    if (sched_setaffinity(0, sizeof cpu, &cpu) != 0) _exit(4);
    if (signalled) {
        struct sigaction action {};
        action.sa_handler = count_signal;
        action.sa_flags = 0;  // no SA_RESTART: an interrupted wait returns EINTR
        sigemptyset(&action.sa_mask);
        if (sigaction(SIGUSR1, &action, nullptr) != 0) _exit(4);
    }
    char go;
    if (read(start_fd, &go, 1) != 0) _exit(3);
    // Blocked since before the fork, so that no signal finds the default
    // action (the end of the process) nor ends the wait for the start.
    sigset_t usr1;
    sigemptyset(&usr1);
    sigaddset(&usr1, SIGUSR1);
    if (signalled && sigprocmask(SIG_UNBLOCK, &usr1, nullptr) != 0) _exit(4);
    if (K408_DriverInit() != ErrNone) _exit(2);
    for (long i = 0; i < count; ++i)
        if (K408_DaHex(0x2C0, 3, code) != ErrNone) _exit(1);
    _exit(signalled && signals_caught == 0 ? 5 : 0);
}

}  // namespace

int hammer_while_signalled(long count) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    int start[2];
    if (pipe(start) != 0) return 1;
    const uint16_t codes[2] = {0x0A55, 0x05AA};
    sigset_t usr1;
    sigemptyset(&usr1);
    sigaddset(&usr1, SIGUSR1);
    if (sigprocmask(SIG_BLOCK, &usr1, nullptr) != 0) return 1;
    pid_t children[2];
    for (int c = 0; c < 2; ++c) {
        children[c] = fork();
        if (children[c] < 0) return 1;
        if (children[c] == 0) {
            close(start[1]);
            hammer(c, start[0], codes[c], count, c == 0);
        }
    }
    const pid_t signaller = fork();
    if (signaller < 0) return 1;
    if (signaller == 0) {
        close(start[1]);
        char go;
        if (read(start[0], &go, 1) != 0) _exit(3);
        // Until the first child is gone (kill then fails) or a zombie.
        while (kill(children[0], SIGUSR1) == 0) sched_yield();
        _exit(0);
    }
    close(start[0]);
    close(start[1]);
    int failures = 0, signal_misses = 0;
    for (const pid_t child : children) {
        int status = 0;
        if (waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            ++failures;
            signal_misses += WIFEXITED(status) && WEXITSTATUS(status) == 5;
        }
    }
    int status = 0;
    waitpid(signaller, &status, 0);
    std::printf("hammered: %ld calls in each of 2 processes, the first signalled%s, %d failed\n", count,
                signal_misses ? " (but it caught none)" : "", failures);
    return failures == 0 ? 0 : 1;
}

}  // namespace machine
