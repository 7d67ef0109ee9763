// Ending a process as an uncaught Ctrl-C does, after everything else at exit.
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>

#include "k40x/k40x.h"
#include "status.h"

namespace {

void end_by_sigint() {
    std::fflush(nullptr);
    // The default action, so the parent sees the signal, not a status.
    signal(SIGINT, SIG_DFL);
    sigset_t only_sigint;
    sigemptyset(&only_sigint);
    sigaddset(&only_sigint, SIGINT);
    sigprocmask(SIG_UNBLOCK, &only_sigint, nullptr);
    kill(getpid(), SIGINT);
    _exit(128 + SIGINT);  // should the signal not end it
}

}  // namespace

extern "C" {

int k40x_exit_as_interrupted(void) {
    static std::atomic<bool> registered{false};  // a process exits once
    if (registered.exchange(true)) return K40X_OK;
    if (atexit(end_by_sigint) == 0) return K40X_OK;
    registered = false;
    return libk40x::fail(K40X_ERR_SYSTEM, "cannot register an exit handler");
}

}  // extern "C"
