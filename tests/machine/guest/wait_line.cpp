#include "wait_line.h"

#include <poll.h>
#include <sys/inotify.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

namespace machine {
namespace {

// Far past a program's start under emulation; reached only when the line
// never comes.
constexpr int kWaitMs = 20'000;

long long now_ms() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1000LL + t.tv_nsec / 1'000'000;
}

// The first whole line holding `text`, or empty; `last` gets the last line.
std::string find_line(const char* path, const char* text, std::string& last) {
    std::ifstream file(path);
    std::string line;
    while (std::getline(file, line)) {
        if (file.eof()) break;  // not ended yet: the writer is still at it
        if (line.find(text) != std::string::npos) return line;
        last = line;
    }
    return {};
}

}  // namespace

int wait_line(const char* path, const char* text) {
    const int watch = inotify_init1(IN_CLOEXEC);
    // The watch comes before the first look, so no write falls between.
    if (watch < 0 || inotify_add_watch(watch, path, IN_MODIFY) < 0)
        return std::printf("watch %s: %s\n", path, std::strerror(errno)), 1;
    const long long deadline = now_ms() + kWaitMs;
    std::string last, found = find_line(path, text, last);
    while (found.empty()) {
        const long long left = deadline - now_ms();
        if (left <= 0) break;
        pollfd p{watch, POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(left)) > 0) {
            char events[4096];
            (void)!read(watch, events, sizeof events);
        }
        found = find_line(path, text, last);
    }
    close(watch);
    if (found.empty()) return std::printf("no line with \"%s\" in %s; last: %s\n", text, path, last.c_str()), 1;
    std::printf("%s\n", found.c_str());
    return 0;
}

}  // namespace machine
