// The processor time a program used, as its parent sees it once it ended:
// for the benchmarks, which compare what players cost.
#ifndef TESTS_MACHINE_GUEST_CPU_TIME_H
#define TESTS_MACHINE_GUEST_CPU_TIME_H

namespace machine {

// Runs `program` (an absolute path) with `args` (null-terminated, args[0]
// the program's name) as a child, waits for it, then prints on standard
// output "cpu us N" (the child's user and system time together, in
// microseconds, from wait4's resource usage) and "exit S". Returns the
// child's exit status, 128 + the signal that ended it, or 1 when it cannot
// be started.
int cpu_time(const char* program, char* const* args);

}  // namespace machine

#endif
