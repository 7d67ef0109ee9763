// Watches /dev for the k40x driver's device files, so that a file that
// appears and goes again between two looks is still seen.
#ifndef TESTS_MACHINE_GUEST_DEV_WATCH_H
#define TESTS_MACHINE_GUEST_DEV_WATCH_H

namespace machine {

// Prints "watching" once the watch is in place, then "created NAME" for
// each entry named k40x-* made in /dev, until /dev/k40x-watch-end is made.
int watch_dev();

}  // namespace machine

#endif
