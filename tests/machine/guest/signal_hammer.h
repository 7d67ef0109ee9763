// Two processes writing one channel through the kernel driver while a
// third keeps signalling one of them: a signal may not cost an access.
#ifndef TESTS_MACHINE_GUEST_SIGNAL_HAMMER_H
#define TESTS_MACHINE_GUEST_SIGNAL_HAMMER_H

namespace machine {

// As hammer_one_channel (processes on processors 0 and 1, codes 0x0A55 and
// 0x05AA to channel 3 of the K408 at 0x2C0, `count` calls each), while a
// third process sends SIGUSR1 to the first as fast as it can until that
// one is done. The first catches the signal with a handler installed
// without SA_RESTART, so a wait the kernel lets a signal end shows as
// EINTR. Prints the calls, whether signals arrived and how many processes
// failed; returns 0 when none did.
int hammer_while_signalled(long count);

}  // namespace machine

#endif
