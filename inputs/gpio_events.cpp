/*
 * Finds a card's GPIO chip through sysfs and talks to it with the GPIO v2 character-device ioctls.
 * request_input_edges turns a 16-bit input mask into a line request, lines ordered by input
 * number, and returns its descriptor with the lines' current values. read_input_edges turns the
 * edge events read from that descriptor into Events numbered by input. Failures carry errno and a
 * message built by system_failure.
 */
#include "gpio_events.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/gpio.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "uapi/k40x.h"

namespace inputs {
namespace {

Failure system_failure(const std::string& what) {
    // errno is copied before the message is built, so the string work cannot change the value
    // reported.
    const int error = errno;
    return {what + ": " + std::strerror(error), error};
}

}  // namespace

std::string card_gpio_chip(uint16_t base) {
    char device[64];
    std::snprintf(device, sizeof device, "/sys/class/k40x/k40x-%x/device", unsigned{base});
    DIR* dir = opendir(device);
    if (!dir) return "";
    std::string chip;
    // Every entry is checked; if several start with "gpiochip", the last one readdir gives wins,
    // and none leaves "".
    while (const dirent* entry = readdir(dir))
        if (std::strncmp(entry->d_name, "gpiochip", 8) == 0) chip = std::string("/dev/") + entry->d_name;
    closedir(dir);
    return chip;
}

int request_input_edges(const std::string& chip, uint16_t mask, uint16_t* word, Failure& failure) {
    const int chip_fd = open(chip.c_str(), O_RDWR | O_CLOEXEC);
    if (chip_fd < 0) {
        failure = system_failure(chip);
        return -1;
    }
    gpio_v2_line_request request{};
    for (unsigned line = 0; line < 16; ++line)
        if (mask >> line & 1) request.offsets[request.num_lines++] = K40X_GPIO_FIRST_INPUT + line;
    // Realtime stamps: the same clock a poll's events carry.
    request.config.flags = GPIO_V2_LINE_FLAG_INPUT | GPIO_V2_LINE_FLAG_EDGE_RISING |
                           GPIO_V2_LINE_FLAG_EDGE_FALLING | GPIO_V2_LINE_FLAG_EVENT_CLOCK_REALTIME;
    std::snprintf(request.consumer, sizeof request.consumer, "k40x-inputs");
    const int result = ioctl(chip_fd, GPIO_V2_GET_LINE_IOCTL, &request);
    // The failure is filled before close(), which could change errno; the chip's descriptor is
    // closed on success too, and only the request's is kept.
    if (result != 0) failure = system_failure(chip + ": input lines");
    close(chip_fd);
    if (result != 0) return -1;
    gpio_v2_line_values values{};
    // Bit i here is the i-th requested line, not input i: for mask 0x8002 the lines are inputs 1
    // and 15, so values.bits 0b10 maps back to word 0x8000.
    values.mask = (uint64_t{1} << request.num_lines) - 1;
    if (ioctl(request.fd, GPIO_V2_LINE_GET_VALUES_IOCTL, &values) != 0) {
        failure = system_failure(chip + ": input values");
        close(request.fd);
        return -1;
    }
    *word = 0;
    for (unsigned i = 0; i < request.num_lines; ++i)
        if (values.bits >> i & 1) *word |= static_cast<uint16_t>(1u << (request.offsets[i] - K40X_GPIO_FIRST_INPUT));
    return request.fd;
}

bool read_input_edges(int line_fd, std::vector<Event>& out, Failure& failure) {
    gpio_v2_line_event events[16];
    const ssize_t got = read(line_fd, events, sizeof events);
    // A read that is not a whole number of events is refused with EIO; on success events are
    // appended to out, which is not cleared here.
    if (got < 0 || got % sizeof events[0] != 0) {
        failure = got < 0 ? system_failure("input events") : Failure{"input events: a short read", EIO};
        return false;
    }
    for (size_t i = 0; i < static_cast<size_t>(got) / sizeof events[0]; ++i)
        out.push_back({events[i].offset - K40X_GPIO_FIRST_INPUT, events[i].id == GPIO_V2_LINE_EVENT_RISING_EDGE,
                       static_cast<int64_t>(events[i].timestamp_ns), Source::Kernel});
    return true;
}

}  // namespace inputs
