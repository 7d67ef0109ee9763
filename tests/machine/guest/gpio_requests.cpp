#include "gpio_requests.h"

#include <fcntl.h>
#include <linux/gpio.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>

namespace machine {
namespace {

// Prints the outcome; true when it is the expected refusal.
bool refused(const char* name, int result, int expected_errno) {
    const int error = errno;
    if (result == 0) {
        std::printf("%s = 0\n", name);
        return false;
    }
    std::printf("%s = -1 %s\n", name, strerrorname_np(error) ? strerrorname_np(error) : "unknown");
    return error == expected_errno;
}

// A v1 line handle request; any handle it gives is closed at once.
int v1_request(int fd, std::initializer_list<unsigned> offsets, unsigned flags) {
    gpiohandle_request request{};
    for (unsigned offset : offsets) request.lineoffsets[request.lines++] = offset;
    request.flags = flags;
    std::strcpy(request.consumer_label, "machine");
    const int result = ioctl(fd, GPIO_GET_LINEHANDLE_IOCTL, &request);
    if (result == 0) close(request.fd);
    return result;
}

int v2_request(int fd, std::initializer_list<unsigned> offsets, unsigned long long flags) {
    gpio_v2_line_request request{};
    for (unsigned offset : offsets) request.offsets[request.num_lines++] = offset;
    request.config.flags = flags;
    std::strcpy(request.consumer, "machine");
    const int result = ioctl(fd, GPIO_V2_GET_LINE_IOCTL, &request);
    if (result == 0) close(request.fd);
    return result;
}

std::string errno_name() { return strerrorname_np(errno) ? strerrorname_np(errno) : "unknown"; }

// "get = 0: 1 0 1 1", the request's lines in order, or the error.
void show_values(int line_fd, unsigned lines) {
    gpio_v2_line_values values{};
    values.mask = (1ULL << lines) - 1;
    if (ioctl(line_fd, GPIO_V2_LINE_GET_VALUES_IOCTL, &values) != 0) {
        std::printf("get = -1 %s\n", errno_name().c_str());
        return;
    }
    std::printf("get = 0:");
    for (unsigned i = 0; i < lines; ++i) std::printf(" %u", unsigned(values.bits >> i & 1));
    std::printf("\n");
}

}  // namespace

int gpio_as_is(const char* chip, char** lines) {
    const int fd = open(chip, O_RDWR | O_CLOEXEC);
    if (fd < 0) return std::printf("open %s = -1 %s\n", chip, errno_name().c_str()), 1;
    gpio_v2_line_request request{};
    gpio_v2_line_values set{};
    for (; *lines && request.num_lines < GPIO_V2_LINES_MAX; ++lines, ++request.num_lines) {
        char* end;
        request.offsets[request.num_lines] = static_cast<unsigned>(std::strtoul(*lines, &end, 10));
        if (*end != '=') continue;
        set.mask |= 1ULL << request.num_lines;
        if (std::atoi(end + 1)) set.bits |= 1ULL << request.num_lines;
    }
    // No direction flag: the lines are taken as they are, libgpiod v2's default.
    std::strcpy(request.consumer, "machine");
    if (ioctl(fd, GPIO_V2_GET_LINE_IOCTL, &request) != 0) {
        std::printf("request = -1 %s\n", errno_name().c_str());
        close(fd);
        return 0;
    }
    std::printf("request = 0\n");
    show_values(request.fd, request.num_lines);
    if (set.mask) {
        const int result = ioctl(request.fd, GPIO_V2_LINE_SET_VALUES_IOCTL, &set);
        std::printf("set = %d%s%s\n", result, result ? " " : "", result ? errno_name().c_str() : "");
        show_values(request.fd, request.num_lines);
    }
    close(request.fd);
    close(fd);
    return 0;
}

int gpio_bad_requests(const char* chip) {
    const int fd = open(chip, O_RDWR | O_CLOEXEC);
    if (fd < 0) return std::printf("open %s = -1 %s\n", chip, strerrorname_np(errno)), 1;
    bool all = true;
    gpioline_info info{};
    info.line_offset = 32;
    all &= refused("v1 line info at 32", ioctl(fd, GPIO_GET_LINEINFO_IOCTL, &info), EINVAL);
    gpio_v2_line_info info2{};
    info2.offset = 32;
    all &= refused("v2 line info at 32", ioctl(fd, GPIO_V2_GET_LINEINFO_IOCTL, &info2), EINVAL);
    all &= refused("v1 output at 32", v1_request(fd, {32}, GPIOHANDLE_REQUEST_OUTPUT), EINVAL);
    all &= refused("v1 input 16 as output", v1_request(fd, {16}, GPIOHANDLE_REQUEST_OUTPUT), EINVAL);
    all &= refused("v1 output 3 as input", v1_request(fd, {3}, GPIOHANDLE_REQUEST_INPUT), EINVAL);
    all &= refused("v2 output at 32", v2_request(fd, {32}, GPIO_V2_LINE_FLAG_OUTPUT), EINVAL);
    all &= refused("v2 input 31 as output", v2_request(fd, {31}, GPIO_V2_LINE_FLAG_OUTPUT), EINVAL);
    all &= refused("v2 output 15 as input", v2_request(fd, {15}, GPIO_V2_LINE_FLAG_INPUT), EINVAL);
    close(fd);
    return all ? 0 : 1;
}

}  // namespace machine
