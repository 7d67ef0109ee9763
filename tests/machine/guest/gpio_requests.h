// Raw requests to a k40x card's GPIO chip, past what libgpiod's tools let
// through: each prints one line, "NAME = 0" or "NAME = -1 ERRNO", so the
// host can set them beside the port accesses the emulator recorded.
#ifndef TESTS_MACHINE_GUEST_GPIO_REQUESTS_H
#define TESTS_MACHINE_GUEST_GPIO_REQUESTS_H

namespace machine {

// On `chip` (/dev/gpiochipN of a card): line info and line requests (v1
// and v2 interfaces) at offset 32, past the chip's last line; an input
// requested as an output and an output as an input. None may reach the
// bus. (gpiolib sets up a request's lines one by one, so lines before a bad
// one in the same request would already be set.) Returns 0 when each got
// the answer expected, else 1.
int gpio_bad_requests(const char* chip);

// One v2 request of the given lines of `chip` with no direction flag, as
// libgpiod v2 takes lines by default ("3" or "3=1"): prints the request's
// outcome, the lines' values, and where values are given, the outcome of
// setting them and the values after. Returns 0 once the chip opened.
int gpio_as_is(const char* chip, char** lines);

}  // namespace machine

#endif
