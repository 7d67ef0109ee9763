// Setting up the rights a scenario runs with, then running its program:
// the user, the capabilities, and a kernel that refuses port permission.
#ifndef TESTS_MACHINE_GUEST_RIGHTS_H
#define TESTS_MACHINE_GUEST_RIGHTS_H

#include <sys/types.h>

namespace machine {

// Becomes uid/gid `uid` with no supplementary groups but `*group` when
// given (the k40x group of the driver's device files); with `keep_rawio`
// the process and the program it runs keep CAP_SYS_RAWIO (as an ambient
// capability) and nothing else. Then runs argv. Returns only on failure.
int exec_as_user(uid_t uid, bool keep_rawio, const gid_t* group, char** argv);

// Installs a seccomp filter that answers ioperm and iopl with ENOSYS, as a
// kernel built without port-permission support does, then runs argv.
// Returns only on failure.
int exec_without_ioperm(char** argv);

}  // namespace machine

#endif
