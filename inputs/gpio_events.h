// The kernel side of an input watch: a card's GPIO chip, found under the
// card's device, and a v2 line request for edge events on its inputs.
#ifndef INPUTS_GPIO_EVENTS_H
#define INPUTS_GPIO_EVENTS_H

#include <cstdint>
#include <string>
#include <vector>

#include "input_watch.h"

namespace inputs {

// "/dev/gpiochipN" of the card the driver serves at `base`; "" when no
// driver serves a card there.
std::string card_gpio_chip(uint16_t base);

// Requests the inputs in `mask` of `chip` as inputs with both edges and
// realtime timestamps. Returns the request's file descriptor, or -1 with
// `failure` filled; *word gets the lines' values (bit n: input n).
int request_input_edges(const std::string& chip, uint16_t mask, uint16_t* word, Failure& failure);

// Reads the events ready on a request (it blocks if none is) into `out`.
// False with `failure` filled when the read fails.
bool read_input_edges(int line_fd, std::vector<Event>& out, Failure& failure);

}  // namespace inputs

#endif
