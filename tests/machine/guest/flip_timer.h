// A line of the events card flipped at a steady rate, for the input
// events benchmark (not a test): the inputs sit on an emulated parallel
// port's data register, written through /dev/port.
#ifndef TESTS_MACHINE_GUEST_FLIP_TIMER_H
#define TESTS_MACHINE_GUEST_FLIP_TIMER_H

namespace machine {

// Writes 1, 0, 1, ... to `port`, `count` bytes at deadlines `period_us`
// apart on CLOCK_MONOTONIC, none closer than that to the last (a late one
// moves the next), then prints
//   flips N every P us, shortest gap G us, late L, took T us
// (late: written more than half a period after its deadline). Returns 0
// once every flip was written.
int flip_every(const char* port, const char* period_us, const char* count);

}  // namespace machine

#endif
