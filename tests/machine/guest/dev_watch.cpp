#include "dev_watch.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace machine {

int watch_dev() {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const int fd = inotify_init1(IN_CLOEXEC);
    if (fd < 0 || inotify_add_watch(fd, "/dev", IN_CREATE) < 0) return std::perror("inotify"), 1;
    std::printf("watching\n");
    alignas(inotify_event) char buffer[4096];
    for (;;) {
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got <= 0) return std::perror("inotify read"), 1;
        for (ssize_t at = 0; at < got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            if (event->len == 0 || std::strncmp(event->name, "k40x-", 5) != 0) continue;
            if (std::strcmp(event->name, "k40x-watch-end") == 0) return 0;
            std::printf("created %s\n", event->name);
        }
    }
}

}  // namespace machine
