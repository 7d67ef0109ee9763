#include "input_flips.h"

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace machine {
namespace {

// Long enough for a poll at the lowest rate under emulation; reached only
// when the driver never counts what is waited for.
constexpr long kMaxReads = 200'000;

bool read_number(const std::string& path, unsigned long& value) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    char text[32] = {};
    const ssize_t got = read(fd, text, sizeof text - 1);
    close(fd);
    if (got <= 0) return false;
    value = std::strtoul(text, nullptr, 10);
    return true;
}

int wait_for(const std::string& path, unsigned long at_least) {
    unsigned long value = 0;
    for (long i = 0; i < kMaxReads; ++i) {
        if (read_number(path, value)) {
            if (value >= at_least) return 0;
        } else if (errno != ENODATA) {  // an IIO channel not yet written: not there yet
            return std::printf("cannot read %s: %s\n", path.c_str(), std::strerror(errno)), 1;
        }
        sched_yield();
    }
    std::printf("%s stayed at %lu, below %lu\n", path.c_str(), value, at_least);
    return 1;
}

}  // namespace

int port_write(const char* port, const char* value) {
    const int fd = open("/dev/port", O_WRONLY | O_CLOEXEC);
    if (fd < 0) return std::printf("open /dev/port: %s\n", std::strerror(errno)), 1;
    const unsigned char byte = static_cast<unsigned char>(std::strtoul(value, nullptr, 0));
    const ssize_t done = pwrite(fd, &byte, 1, static_cast<off_t>(std::strtoul(port, nullptr, 0)));
    close(fd);
    if (done != 1) return std::printf("write to port %s: %s\n", port, std::strerror(errno)), 1;
    return 0;
}

int wait_counter(const char* counter, const char* at_least) {
    return wait_for(counter, std::strtoul(at_least, nullptr, 0));
}

int input_flip(const char* card_dir, const char* port, const char* value) {
    const std::string changes = std::string(card_dir) + "/changes", polls = std::string(card_dir) + "/polls";
    unsigned long seen = 0, polled = 0;
    if (!read_number(polls, polled)) return std::printf("cannot read %s\n", polls.c_str()), 1;
    if (int failed = wait_for(polls, polled + 3)) return failed;
    if (!read_number(changes, seen)) return std::printf("cannot read %s\n", changes.c_str()), 1;
    if (int failed = port_write(port, value)) return failed;
    return wait_for(changes, seen + 1);
}

}  // namespace machine
