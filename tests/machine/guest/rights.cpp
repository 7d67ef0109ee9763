#include "rights.h"

#include <grp.h>
#include <linux/audit.h>
#include <linux/capability.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace machine {
namespace {

int fail(const char* what) {
    std::fprintf(stderr, "machine_guest: %s: %s\n", what, std::strerror(errno));
    return 1;
}

int exec_or_fail(char** argv) {
    execv(argv[0], argv);
    return fail(argv[0]);
}

// Leaves CAP_SYS_RAWIO alone in the permitted, effective and inheritable
// sets, and raises it as ambient so that it survives execve as a non-root
// user without file capabilities.
bool keep_only_rawio() {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2]{};
    data[0].effective = data[0].permitted = data[0].inheritable = 1u << CAP_SYS_RAWIO;
    if (syscall(SYS_capset, &header, data) != 0) return false;
    return prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_RAISE, CAP_SYS_RAWIO, 0, 0) == 0;
}

}  // namespace

int exec_as_user(uid_t uid, bool keep_rawio, char** argv) {
    if (keep_rawio && prctl(PR_SET_KEEPCAPS, 1, 0, 0, 0) != 0) return fail("PR_SET_KEEPCAPS");
    if (setgroups(0, nullptr) != 0) return fail("setgroups");
    if (setgid(uid) != 0) return fail("setgid");
    if (setuid(uid) != 0) return fail("setuid");
    if (keep_rawio && !keep_only_rawio()) return fail("keeping CAP_SYS_RAWIO");
    return exec_or_fail(argv);
}

int exec_without_ioperm(char** argv) {
    // A classic BPF filter, written out so that the guest needs no
    // libseccomp for whichever processor it is built for.
#if defined(__x86_64__)
    constexpr uint32_t arch = AUDIT_ARCH_X86_64;
#else
    constexpr uint32_t arch = AUDIT_ARCH_I386;
#endif
    sock_filter code[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, arch, 0, 4),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_ioperm, 1, 0),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_iopl, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | ENOSYS),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    const sock_fprog program{static_cast<unsigned short>(sizeof code / sizeof code[0]), code};
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) return fail("PR_SET_NO_NEW_PRIVS");
    if (prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0) {
        return fail("loading the seccomp filter");
    }
    return exec_or_fail(argv);
}

}  // namespace machine
