// gpiolib's debounce on a card's input lines, through the GPIO character
// device's v2 line requests, which gpiod 1.6's tools do not offer.
#ifndef TESTS_MACHINE_GUEST_DEBOUNCE_BURST_H
#define TESTS_MACHINE_GUEST_DEBOUNCE_BURST_H

namespace machine {

// On the card whose device directory is `card_dir` (its GPIO chip is found
// under it): line 16 (DI0) requested with a debounce period far longer
// than the burst, line 17 (DI1) without debounce, both edges each. Writes
// an odd number of flips of both lines to `port`, each one seen by the
// driver's poll (input_flips.h), then prints what each request reported:
//   debounced: 16 rising
//   plain: 17 rising 17 falling ...
// Waits for the debounced edge within a bound. Returns 0 when every step
// could be made, whatever the requests reported.
int debounce_burst(const char* card_dir, const char* port);

}  // namespace machine

#endif
