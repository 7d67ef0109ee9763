// The calls the machine's kernel-driver scenarios make through both
// libraries, each printed with its result, one line per call, as in
// calls.h. The driver serves a K408 at 0x2C0 and a K406 at 0x300.
#ifndef TESTS_MACHINE_GUEST_DRIVER_CALLS_H
#define TESTS_MACHINE_GUEST_DRIVER_CALLS_H

namespace machine {

// Every entry point of both libraries that can touch a port, on both
// cards, with argument errors; then a second thread of the same process
// makes a few calls of its own. Returns 0, or 1 when the thread could not run.
int run_calls_on_both_cards();

// Calls at a base where no card is, and calls whose two registers lie one
// inside a card's window and one outside every window.
int run_calls_beside_the_cards();

// Two processes, started together on processors 0 and 1, each writing its
// own code to channel 3
// of the K408 `count` times (K408_DaHex): the emulator must see every
// call's two writes side by side. Returns 0 when both children did.
int hammer_one_channel(long count);

// Times `count` calls of K408_DaHex and of K406_DI on the K408 at 0x2C0
// through whatever backend this process chose, and prints the cost of one
// call of each in nanoseconds, and of an empty system call beside them.
int time_calls(long count);

}  // namespace machine

#endif
