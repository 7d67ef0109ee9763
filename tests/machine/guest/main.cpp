// The test program inside the machine: runs one scenario's calls, or sets
// up a scenario's rights and runs a program under them, or marks where a
// scenario starts. Usage:
//   machine_guest mark NAME               "== NAME" on stdout, drained to the port
//   machine_guest calls                   every hardware entry point, results printed
//   machine_guest as-user UID [--rawio] PROGRAM [ARG...]
//   machine_guest without-ioperm PROGRAM [ARG...]
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "calls.h"
#include "rights.h"

namespace {

int usage() {
    std::fputs("usage: machine_guest mark NAME | calls | as-user UID [--rawio] PROGRAM [ARG...]"
               " | without-ioperm PROGRAM [ARG...]\n",
               stderr);
    return 2;
}

// The host splits the emulator's record at these lines, so every byte of
// the mark must have left through the serial port before the scenario's
// first port access: tcdrain waits for that.
int mark(const char* name) {
    std::printf("== %s\n", name);
    std::fflush(stdout);
    if (tcdrain(STDOUT_FILENO) != 0) {
        std::perror("machine_guest: tcdrain");
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return usage();
    const char* command = argv[1];
    if (std::strcmp(command, "mark") == 0 && argc == 3) return mark(argv[2]);
    if (std::strcmp(command, "calls") == 0 && argc == 2) return machine::run_all_calls();
    if (std::strcmp(command, "as-user") == 0 && argc >= 4) {
        const bool rawio = std::strcmp(argv[3], "--rawio") == 0;
        char** program = argv + (rawio ? 4 : 3);
        if (!*program) return usage();
        return machine::exec_as_user(static_cast<uid_t>(std::atoi(argv[2])), rawio, program);
    }
    if (std::strcmp(command, "without-ioperm") == 0 && argc >= 3)
        return machine::exec_without_ioperm(argv + 2);
    return usage();
}
