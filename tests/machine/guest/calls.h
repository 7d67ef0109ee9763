// The calls the machine's scenarios make through both libraries, each
// printed with its result on standard output, one line per call, so the
// host can set them beside the port accesses the emulator recorded.
#ifndef TESTS_MACHINE_GUEST_CALLS_H
#define TESTS_MACHINE_GUEST_CALLS_H

#include <cstdio>

// A call and what it gave, one line each; the call's own text is what the
// host matches, so it is printed as written.
#define SHOW_RESULT(call) std::printf("%s = %u\n", #call, unsigned{call})
#define SHOW_WORD(call) std::printf("%s = 0x%04X\n", #call, unsigned{call})
#define SHOW_DONE(call) ((call), std::printf("%s\n", #call))

namespace machine {

// Every entry point of both libraries that can touch a port, with argument
// errors and register sums that wrap at 65536; then a second thread of the
// same process, started before any access, makes a few calls of its own
// (port permission is per thread).
// Returns 0, or 1 when the second thread could not run.
int run_all_calls();

// Runs `first` in this thread, then `second` in a thread of the same
// process started before `first` ran (so it did not inherit what `first`
// set up), with a line "second thread:" between their outputs. Returns 0,
// or 1 when the second thread could not start.
int run_in_two_threads(void (*first)(), void (*second)());

}  // namespace machine

#endif
