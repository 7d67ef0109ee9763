#include "cpu_time.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace machine {

int cpu_time(const char* program, char* const* args) {
    std::fflush(stdout);
    const pid_t child = fork();
    if (child < 0) return std::printf("fork: %s\n", std::strerror(errno)), 1;
    if (child == 0) {
        execv(program, args);
        std::printf("%s: %s\n", program, std::strerror(errno));
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    // A stopped child (the benchmark's SIGSTOP) is waited past: only its end counts.
    while (wait4(child, &status, 0, &usage) < 0)
        if (errno != EINTR) return std::printf("wait4: %s\n", std::strerror(errno)), 1;
    const auto us = [](const timeval& t) { return static_cast<long long>(t.tv_sec) * 1'000'000 + t.tv_usec; };
    const int result = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    std::printf("cpu us %lld\nexit %d\n", us(usage.ru_utime) + us(usage.ru_stime), result);
    return result;
}

}  // namespace machine
