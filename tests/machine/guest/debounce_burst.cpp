#include "debounce_burst.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/gpio.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>

#include "input_flips.h"

namespace machine {
namespace {

// Far longer than the burst below, even on an emulated processor: each
// flip waits for only a few polls of a 1 kHz timer.
constexpr unsigned kDebounceUs = 1'000'000;
// The debounced edge comes one period after the last flip; this bounds the
// wait for an event should it never come.
constexpr int kEdgeWaitMs = 10'000;
constexpr const char* kBurst[] = {"3", "0", "3", "0", "3"};  // DI0 and DI1 together, ends high

std::string chip_of(const char* card_dir) {
    DIR* dir = opendir(card_dir);
    if (!dir) return "";
    std::string chip;
    while (const dirent* entry = readdir(dir))
        if (std::strncmp(entry->d_name, "gpiochip", 8) == 0) chip = std::string("/dev/") + entry->d_name;
    closedir(dir);
    return chip;
}

int edge_request(int chip_fd, unsigned offset, unsigned debounce_us, const char* consumer) {
    gpio_v2_line_request request{};
    request.offsets[0] = offset;
    request.num_lines = 1;
    request.config.flags = GPIO_V2_LINE_FLAG_INPUT | GPIO_V2_LINE_FLAG_EDGE_RISING | GPIO_V2_LINE_FLAG_EDGE_FALLING;
    if (debounce_us) {
        request.config.num_attrs = 1;
        request.config.attrs[0].attr.id = GPIO_V2_LINE_ATTR_ID_DEBOUNCE;
        request.config.attrs[0].attr.debounce_period_us = debounce_us;
        request.config.attrs[0].mask = 1;
    }
    std::strcpy(request.consumer, consumer);
    if (ioctl(chip_fd, GPIO_V2_GET_LINE_IOCTL, &request) != 0) return -1;
    return request.fd;
}

// Prints "NAME:" and each event the request has: waits up to the bound for
// each of the `expected` ones (the kernel's thread queues them a moment
// after the driver counts the change), then takes any more already there.
void print_events(const char* name, int line_fd, unsigned expected) {
    std::printf("%s:", name);
    pollfd ready{line_fd, POLLIN, 0};
    for (unsigned got = 0; poll(&ready, 1, got < expected ? kEdgeWaitMs : 0) == 1; ++got) {
        gpio_v2_line_event event{};
        if (read(line_fd, &event, sizeof event) != sizeof event) break;
        std::printf(" %u %s", event.offset, event.id == GPIO_V2_LINE_EVENT_RISING_EDGE ? "rising" : "falling");
    }
    std::printf("\n");
}

}  // namespace

int debounce_burst(const char* card_dir, const char* port) {
    const std::string chip = chip_of(card_dir);
    const int chip_fd = open(chip.c_str(), O_RDWR | O_CLOEXEC);
    if (chip_fd < 0) return std::printf("no GPIO chip under %s: %s\n", card_dir, std::strerror(errno)), 1;
    if (port_write(port, "0") != 0) return 1;
    const int debounced = edge_request(chip_fd, 16, kDebounceUs, "debounced");
    const int plain = edge_request(chip_fd, 17, 0, "plain");
    close(chip_fd);
    if (debounced < 0 || plain < 0) return std::printf("line request: %s\n", std::strerror(errno)), 1;
    for (const char* value : kBurst)
        if (input_flip(card_dir, port, value) != 0) return 1;
    print_events("plain", plain, std::size(kBurst));
    print_events("debounced", debounced, 1);
    close(debounced);
    close(plain);
    return 0;
}

}  // namespace machine
