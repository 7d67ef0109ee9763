// After its first access a process's hardware entry points make no system
// call: a child process warms up, forbids every system call but exit with a
// seccomp filter, and then calls every hardware entry point of both
// libraries many times. Any system call kills it with SIGSYS.
#include <gtest/gtest.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>

#include "entry_points.h"

namespace {

#if defined(__i386__)
constexpr uint32_t kThisArch = AUDIT_ARCH_I386;
#else
constexpr uint32_t kThisArch = AUDIT_ARCH_X86_64;
#endif

// Kills the process on any system call except exit and exit_group.
bool forbid_system_calls() {
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kThisArch, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_exit_group, 2, 0),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_exit, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    sock_fprog program = {static_cast<unsigned short>(sizeof filter / sizeof filter[0]), filter};
    return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
           syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, 0, &program) == 0;
}

// Runs `body` in a child under the filter; returns the child's wait status.
template <class Body>
int status_of_child_under_filter(Body body) {
    const pid_t child = fork();
    if (child == 0) {
        workload::round(1);  // the first access chooses and maps the backend
        if (!forbid_system_calls()) syscall(SYS_exit_group, 3);
        body();
        syscall(SYS_exit_group, 0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return status;
}

TEST(HotPath, EveryHardwareEntryPointRunsWithoutASystemCall) {
    const int status = status_of_child_under_filter([] {
        for (unsigned n = 0; n < 100000; ++n) workload::round(1 + n % 200);
    });
    ASSERT_TRUE(WIFEXITED(status)) << "child killed by signal "
                                   << (WIFSIGNALED(status) ? WTERMSIG(status) : 0)
                                   << " (SIGSYS: an entry point made a system call)";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "3: the filter could not be installed";
}

TEST(HotPath, TheFilterCatchesASystemCall) {
    const int status = status_of_child_under_filter([] { (void)syscall(SYS_getpid); });
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGSYS);
}

}  // namespace
