// Loads a kernel module with one system call, as modprobe does (busybox's
// insmod tries a second way after a refusal, and the kernel then logs the
// refusal twice).
#ifndef TESTS_MACHINE_GUEST_MODULE_LOAD_H
#define TESTS_MACHINE_GUEST_MODULE_LOAD_H

namespace machine {

// finit_module of `path` with the parameters joined by spaces; prints
// "[PARAMETERS] = 0" or "[PARAMETERS] = -1 ERRNO". Returns 0 once loaded.
int load_module(const char* path, char** parameters);

}  // namespace machine

#endif
