// The test program inside the machine: runs one scenario's calls, or sets
// up a scenario's rights and runs a program under them, or marks where a
// scenario starts. Usage:
//   machine_guest mark NAME               "== NAME" on stdout, drained to the port
//   machine_guest calls                   every hardware entry point, results printed
//   machine_guest as-user UID [--rawio] [--group GID] PROGRAM [ARG...]
//   machine_guest without-ioperm PROGRAM [ARG...]
//   machine_guest driver-info DEVICE      the kernel driver's description of a card
//   machine_guest driver-transfer DEVICE W:OFFSET:VALUE|R:OFFSET...
//   machine_guest driver-bad-requests DEVICE
//   machine_guest driver-hold-and-unload DEVICE
//   machine_guest calls-both-cards        every entry point on the driver's two cards
//   machine_guest calls-beside-cards      calls where no card is, or half of one
//   machine_guest hammer COUNT            two processes writing one channel
//   machine_guest time-calls COUNT        the cost of one call, in nanoseconds
//   machine_guest gpio-bad-requests CHIP
//   machine_guest gpio-as-is CHIP LINE[=VALUE]...   lines requested without a direction
//   machine_guest hammer-signalled COUNT  the hammer, one process signalled throughout
//   machine_guest watch-dev               k40x-* entries made in /dev
//   machine_guest load-module PATH [PARAMETER...]
//   machine_guest port-write PORT VALUE   one byte through /dev/port
//   machine_guest wait-counter FILE AT-LEAST
//   machine_guest input-flip CARD-DIR PORT VALUE...   writes the driver's poll saw, in turn
//   machine_guest debounce-burst CARD-DIR PORT     a burst of flips, with and without debounce
//   machine_guest flip-every PORT PERIOD-US COUNT  flips at a steady rate (the events benchmark)
//   machine_guest failsafe-outputs|failsafe-kill|failsafe-stop|failsafe-arm-exit|failsafe-clear|failsafe-busy DEVICE
//   machine_guest kept-outputs BASE      the K408's kept output word through libk40x
//   machine_guest failsafe-library        the libraries' calls on a tripped card and another
//   machine_guest failsafe-hold DEVICE HEARTBEAT-MS   armed until SIGTERM, then disarmed
//   machine_guest failsafe-wait FAIL-SAFE-FILE WORD   until the state's first word is WORD
//   machine_guest wait-line FILE TEXT     until a line of FILE holds TEXT, then that line
//   machine_guest cpu-time PROGRAM [ARG...]   runs it, then its processor time (benchmarks)
//   machine_guest failsafe-bench-kill DEVICE FAIL-SAFE-FILE COUNT       the benchmark's release path
//   machine_guest failsafe-bench-stop DEVICE FAIL-SAFE-FILE COUNT HEARTBEAT-MS   its timer path
//   machine_guest failsafe-bench-writes DEVICE device|library COUNT HEARTBEAT-MS  its cost of a write
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "calls.h"
#include "cpu_time.h"
#include "debounce_burst.h"
#include "dev_watch.h"
#include "driver_calls.h"
#include "driver_requests.h"
#include "failsafe.h"
#include "failsafe_bench.h"
#include "flip_timer.h"
#include "gpio_requests.h"
#include "input_flips.h"
#include "kept_outputs.h"
#include "module_load.h"
#include "rights.h"
#include "signal_hammer.h"
#include "wait_line.h"

namespace {

int usage() {
    std::fputs("usage: machine_guest mark NAME | calls | as-user UID [--rawio] [--group GID] PROGRAM [ARG...]"
               " | without-ioperm PROGRAM [ARG...] | driver-info DEVICE"
               " | driver-transfer DEVICE ACCESS... | driver-bad-requests DEVICE"
               " | driver-hold-and-unload DEVICE | calls-both-cards | calls-beside-cards"
               " | hammer COUNT | time-calls COUNT | gpio-bad-requests CHIP | gpio-as-is CHIP LINE[=VALUE]..."
               " | hammer-signalled COUNT | watch-dev | load-module PATH [PARAMETER...]"
               " | port-write PORT VALUE | wait-counter FILE AT-LEAST | input-flip CARD-DIR PORT VALUE..."
               " | debounce-burst CARD-DIR PORT | flip-every PORT PERIOD-US COUNT"
               " | failsafe-outputs|failsafe-kill|failsafe-stop|failsafe-arm-exit|failsafe-clear|failsafe-busy DEVICE"
               " | kept-outputs BASE | failsafe-library | failsafe-hold DEVICE HEARTBEAT-MS | failsafe-wait FILE WORD"
               " | wait-line FILE TEXT | cpu-time PROGRAM [ARG...]"
               " | failsafe-bench-kill DEVICE FILE COUNT | failsafe-bench-stop DEVICE FILE COUNT HEARTBEAT-MS"
               " | failsafe-bench-writes DEVICE device|library COUNT HEARTBEAT-MS\n",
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
        char** program = argv + 3;
        const bool rawio = std::strcmp(*program, "--rawio") == 0;
        if (rawio) ++program;
        gid_t group = 0;
        const bool with_group = *program && std::strcmp(*program, "--group") == 0 && program[1];
        if (with_group) group = static_cast<gid_t>(std::atoi(program[1])), program += 2;
        if (!*program) return usage();
        return machine::exec_as_user(static_cast<uid_t>(std::atoi(argv[2])), rawio,
                                     with_group ? &group : nullptr, program);
    }
    if (std::strcmp(command, "without-ioperm") == 0 && argc >= 3)
        return machine::exec_without_ioperm(argv + 2);
    if (std::strcmp(command, "driver-info") == 0 && argc == 3) return machine::driver_info(argv[2]);
    if (std::strcmp(command, "driver-transfer") == 0 && argc >= 4)
        return machine::driver_transfer(argv[2], argv + 3);
    if (std::strcmp(command, "driver-bad-requests") == 0 && argc == 3)
        return machine::driver_bad_requests(argv[2]);
    if (std::strcmp(command, "driver-hold-and-unload") == 0 && argc == 3)
        return machine::driver_hold_and_unload(argv[2]);
    if (std::strcmp(command, "calls-both-cards") == 0 && argc == 2)
        return machine::run_calls_on_both_cards();
    if (std::strcmp(command, "calls-beside-cards") == 0 && argc == 2)
        return machine::run_calls_beside_the_cards();
    if (std::strcmp(command, "hammer") == 0 && argc == 3)
        return machine::hammer_one_channel(std::atol(argv[2]));
    if (std::strcmp(command, "time-calls") == 0 && argc == 3)
        return machine::time_calls(std::atol(argv[2]));
    if (std::strcmp(command, "gpio-bad-requests") == 0 && argc == 3)
        return machine::gpio_bad_requests(argv[2]);
    if (std::strcmp(command, "gpio-as-is") == 0 && argc >= 4) return machine::gpio_as_is(argv[2], argv + 3);
    if (std::strcmp(command, "hammer-signalled") == 0 && argc == 3)
        return machine::hammer_while_signalled(std::atol(argv[2]));
    if (std::strcmp(command, "watch-dev") == 0 && argc == 2) return machine::watch_dev();
    if (std::strcmp(command, "load-module") == 0 && argc >= 3) return machine::load_module(argv[2], argv + 3);
    if (std::strcmp(command, "port-write") == 0 && argc == 4) return machine::port_write(argv[2], argv[3]);
    if (std::strcmp(command, "wait-counter") == 0 && argc == 4) return machine::wait_counter(argv[2], argv[3]);
    if (std::strcmp(command, "input-flip") == 0 && argc >= 5) {
        // Several values in one process: a process started per flip costs more than the flip.
        for (int i = 4; i < argc; ++i)
            if (int failed = machine::input_flip(argv[2], argv[3], argv[i])) return failed;
        return 0;
    }
    if (std::strcmp(command, "debounce-burst") == 0 && argc == 4)
        return machine::debounce_burst(argv[2], argv[3]);
    if (std::strcmp(command, "flip-every") == 0 && argc == 5) return machine::flip_every(argv[2], argv[3], argv[4]);
    if (std::strcmp(command, "kept-outputs") == 0 && argc == 3) return machine::kept_outputs_through_library(argv[2]);
    if (std::strcmp(command, "wait-line") == 0 && argc == 4) return machine::wait_line(argv[2], argv[3]);
    if (std::strcmp(command, "cpu-time") == 0 && argc >= 3) return machine::cpu_time(argv[2], argv + 2);
    if (std::strcmp(command, "failsafe-bench-kill") == 0 && argc == 5)
        return machine::failsafe_bench_kill(argv[2], argv[3], std::atol(argv[4]));
    if (std::strcmp(command, "failsafe-bench-stop") == 0 && argc == 6)
        return machine::failsafe_bench_stop(argv[2], argv[3], std::atol(argv[4]), std::atol(argv[5]));
    if (std::strcmp(command, "failsafe-bench-writes") == 0 && argc == 6)
        return machine::failsafe_bench_writes(argv[2], argv[3], std::atol(argv[4]), std::atol(argv[5]));
    if (std::strncmp(command, "failsafe-", 9) == 0) {
        if (argc == 4 && std::strcmp(command, "failsafe-hold") == 0) return machine::failsafe_hold(argv[2], argv[3]);
        if (argc == 4 && std::strcmp(command, "failsafe-wait") == 0) return machine::failsafe_wait(argv[2], argv[3]);
        if (argc == 2 && std::strcmp(command, "failsafe-library") == 0) return machine::failsafe_library_calls();
        if (argc != 3) return usage();
        if (std::strcmp(command, "failsafe-outputs") == 0) return machine::failsafe_outputs(argv[2]);
        if (std::strcmp(command, "failsafe-kill") == 0) return machine::failsafe_kill(argv[2]);
        if (std::strcmp(command, "failsafe-stop") == 0) return machine::failsafe_stop(argv[2]);
        if (std::strcmp(command, "failsafe-arm-exit") == 0) return machine::failsafe_arm_and_exit(argv[2]);
        if (std::strcmp(command, "failsafe-clear") == 0) return machine::failsafe_clear(argv[2]);
        if (std::strcmp(command, "failsafe-busy") == 0) return machine::failsafe_busy(argv[2]);
    }
    return usage();
}
