// Changes a card's inputs in the emulated PC and waits, by the driver's
// counters, until its poll saw them: the inputs of the events scenarios
// sit on an emulated parallel port's data register, which reads back what
// was last written to it.
#ifndef TESTS_MACHINE_GUEST_INPUT_FLIPS_H
#define TESTS_MACHINE_GUEST_INPUT_FLIPS_H

namespace machine {

// One byte to `port` through /dev/port (root). Returns 0 once written.
int port_write(const char* port, const char* value);

// Waits until the number in the file `counter` (a sysfs counter) is at
// least `at_least`; a file with nothing to read yet (ENODATA: an IIO
// channel's raw code before its first write) is below it. Gives up after a bounded number of reads, saying so.
// Returns 0 when reached.
int wait_counter(const char* counter, const char* at_least);

// Waits for three more polls of the card whose device directory is
// `card_dir`, so that flips come at least three poll periods apart, then
// writes `value` to `port` and waits until the card counts one more change.
int input_flip(const char* card_dir, const char* port, const char* value);

}  // namespace machine

#endif
